#pragma once
// Opens a web page, a file or a folder with the desktop's chosen program.

#include <string>
#include <string_view>

namespace morvi::platform {

// Starts the opener ("xdg-open" unless replaced) with `target` as its single
// argument, without a shell, and with the process environment map as its
// environment. True when the program was started; it is reaped in the
// background. Refuses an empty target, one containing NUL, and one starting
// with '-' (which the opener would read as an option).
bool openWithDesktop(std::string_view target);

// Replaces the opener program (a name looked up in PATH, or a path); tests use
// this to avoid starting a real desktop program. Returns the previous one.
std::string setDesktopOpenProgram(std::string program);

}  // namespace morvi::platform
