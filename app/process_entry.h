#pragma once
// The process entry: starts the log, reads the command line, keeps one
// interactive instance per user session, and then hands the work to the
// running instance, runs the legacy data import, or runs the application.
// Every outcome becomes the exit code.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_base/types.h"

namespace morvi::application {

inline constexpr std::string_view kSingleInstanceMutexName = "Local\\MorviCAD.SingleInstance";

// The processor architecture named in the start line.
std::string_view buildArchitecture();

// Installs the window system's backend for a run and names it.
using WindowSystemStarter = const char* (*)();

// `arguments` are the program's arguments without its name. A run that shows
// windows first starts the window system with `startWindowSystem`; without
// one it keeps the backend already installed.
int runProcessEntry(const std::vector<std::string>& arguments, win32::HINSTANCE instance, int showCommand,
                    WindowSystemStarter startWindowSystem = nullptr);

}  // namespace morvi::application
