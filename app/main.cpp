// The process entry of MorviCAD.

#include "app/process_entry.h"
#include "app/termination_signals.h"
#include "platform/win32/sdl_presenter.h"
#include "platform/win32/window.h"
#include "runtime/command_line.h"

int main(int argc, char** argv) {
  morvi::application::closeMainWindowOnTermination();
  try {
    return morvi::application::runProcessEntry(morvi::application::splitCommandLine(argc, argv), nullptr,
                                               morvi::win32::SW_SHOWNORMAL, &morvi::win32::startWindowSystem);
  } catch (...) {
    // The entry logs what leaves the run; this is only what escapes the log itself.
    return 1;
  }
}
