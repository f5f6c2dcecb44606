// The process entry of MorviCAD.

#include <filesystem>
#include <system_error>

#include "app/process_entry.h"
#include "app/termination_signals.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/win32/window.h"
#include "runtime/command_line/command_line.h"

int main(int argc, char** argv) {
    morvi::application::closeMainWindowOnTermination();
    try {
        std::error_code ignored;
        const auto workingFolder = std::filesystem::current_path(ignored);
        auto arguments =
            morvi::application::absoluteModelArguments(morvi::application::splitCommandLine(argc, argv), workingFolder);
        return morvi::application::runProcessEntry(std::move(arguments), nullptr, morvi::win32::SW_SHOWNORMAL,
                                                   &morvi::win32::startWindowSystem);
    } catch (...) {
        // The entry logs what leaves the run; this is only what escapes the log itself.
        return 1;
    }
}
