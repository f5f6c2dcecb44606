#include "app/process_entry.h"

#include <exception>
#include <string>

#include "app/application_run.h"
#include "app/instance_hand_over.h"
#include "core/messages/log_connection.h"
#include "platform/named_mutex.h"
#include "platform/user_key_store.h"
#include "platform/win32/monitor.h"
#include "runtime/command_line/command_line.h"
#include "runtime/command_line/model_hand_over.h"
#include "runtime/legacy_import.h"
#include "runtime/log/application_log.h"
#include "runtime/settings/settings_platform.h"
#include "topology/boolean/boolean_reproduction.h"
#include "topology/seams/seam_placement.h"
#include "windows/main_window_shell.h"

namespace morvi::application {
namespace {

void logLifecycle(LogLevel level, std::string_view message) { writeLog(level, "lifecycle", message, true); }

// One line per ignored argument, naming it and why; a flood of them ends in
// a count.
void logIgnoredArguments(const std::vector<IgnoredArgument>& ignored) {
    constexpr std::size_t kNamed = 16;
    for (std::size_t i = 0; i < ignored.size() && i < kNamed; ++i) {
        logLifecycle(LogLevel::warning,
                     "Ignored command-line argument " + quotedArgument(ignored[i].text) + ": " + ignored[i].reason);
    }
    if (ignored.size() > kNamed) {
        logLifecycle(LogLevel::warning,
                     "Ignored " + std::to_string(ignored.size() - kNamed) + " more command-line argument(s)");
    }
}

// A second instance: hands over what it was given and ends.
int runAsSecondInstance(const StartRequest& request) {
    logLifecycle(LogLevel::information, "An existing application instance is already starting or running");
    if (request.mode == StartMode::legacyImport) return 6;
    const HandOverOutcome outcome = handOverToRunningInstance(kInstanceChannelName, request.modelPath);
    if (outcome.windowFound && request.modelPath && !outcome.modelAccepted) {
        logLifecycle(LogLevel::warning, "The running instance did not accept the model to open");
    }
    // The other instance is still starting and listens for nothing yet: the
    // path is lost, so say which one.
    if (!outcome.windowFound && request.modelPath) {
        logLifecycle(LogLevel::warning, "The running instance has no window yet; the model was not handed over: " +
                                            quotedArgument(request.modelPath->native()));
    }
    return 0;
}

int runNormalStart(const StartRequest& request, win32::HINSTANCE instance, int showCommand,
                   WindowSystemStarter startWindowSystem) {
    if (request.modelPath) windows::pendingModelPaths().push_back(*request.modelPath);
    int exitCode = 1;
    // The window system starts inside the handler: a failure there ends the
    // process like a failed run, with its exit line and the log stopped.
    try {
        if (startWindowSystem != nullptr) {
            writeLog(LogLevel::information, "startup", std::string("Window system backend=") + startWindowSystem(),
                     true);
        }
        win32::SetProcessDpiAwarenessContext(win32::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        exitCode = runApplication(instance, showCommand);
    } catch (const std::exception& error) {
        writeLog(LogLevel::error, "lifecycle", std::string("Unhandled exception: ") + error.what(), true);
        exitCode = 1;
    } catch (...) {
        logLifecycle(LogLevel::error, "Unhandled non-standard exception");
        exitCode = 1;
    }
    logLifecycle(LogLevel::information, "Process exiting with code " + std::to_string(exitCode));
    return exitCode;
}

}  // namespace

std::string_view buildArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

int runProcessEntry(const std::vector<std::string>& arguments, win32::HINSTANCE instance, int showCommand,
                    WindowSystemStarter startWindowSystem) {
    startLog();
    messages::connectApplicationLog();
    // Builders that ask for seam placement get it from the seam tooling, which
    // sits above the builder and so is plugged in here.
    topology::installSeamNormalisation();
    // Failed Booleans are written beside the logs, in the data folder itself.
    topology::setBooleanReproductionFolder(platform::settingsPlatform().dataFolder() / "booleans");
    logLifecycle(LogLevel::information,
                 std::string("Process started; architecture=") + std::string(buildArchitecture()));
    platform::applyUserKeysToEnvironment(platform::UserKeyStore(platform::UserKeyStore::defaultFile()));

    const StartRequest request = parseStartRequest(arguments);
    logIgnoredArguments(request.ignoredArguments);

    platform::NamedMutex guard = platform::NamedMutex::create(kSingleInstanceMutexName, true);
    const bool guarded = guard.status() != platform::NamedMutex::CreateStatus::failed;
    if (!guarded) {
        logLifecycle(LogLevel::warning,
                     "Single-instance guard could not be created; error=" + std::to_string(guard.error().value()));
    }

    int exitCode = 0;
    // The hand-over and the import have no exit line of their own, but an
    // exception there must still be logged and the log stopped, or its queued
    // lines are lost.
    try {
        if (guard.status() == platform::NamedMutex::CreateStatus::alreadyExists) {
            exitCode = runAsSecondInstance(request);
        } else if (request.mode == StartMode::legacyImport) {
            exitCode = guarded ? runLegacyDataImport(request.replaceExisting) : 4;
        } else {
            exitCode = runNormalStart(request, instance, showCommand, startWindowSystem);
        }
    } catch (const std::exception& error) {
        writeLog(LogLevel::error, "lifecycle", std::string("Unhandled exception: ") + error.what(), true);
        exitCode = 1;
    } catch (...) {
        logLifecycle(LogLevel::error, "Unhandled non-standard exception");
        exitCode = 1;
    }
    guard.close();
    stopLog();
    return exitCode;
}

}  // namespace morvi::application
