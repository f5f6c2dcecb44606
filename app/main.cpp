// The process entry of MorviCAD.

#include <exception>

#include "app/process_entry.h"
#include "platform/win32/window.h"
#include "runtime/command_line.h"

int main(int argc, char** argv) {
  try {
    return morvi::application::runProcessEntry(morvi::application::splitCommandLine(argc, argv), nullptr,
                                               morvi::win32::SW_SHOWNORMAL);
  } catch (...) {
    // The entry logs what leaves the run; this is only what escapes the log itself.
    return 1;
  }
}
