#include "app/termination_signals.h"

#include <csignal>
#include <pthread.h>
#include <string>
#include <thread>

#include "platform/win32/message_loop.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "runtime/log/application_log.h"
#include "windows/main_window.h"

namespace morvi::application {
namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void endByDefault(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal";
    }
}

// Without a main window there is no loop to end through, so the exit is
// logged here and the log drained before the signal ends the process.
void logExitWithoutMainWindow(int signal) {
    startLog();
    writeLog(LogLevel::warning, "lifecycle",
             std::string("Termination signal ") + signalName(signal) + " received before the main window exists", true);
    writeLog(LogLevel::information, "lifecycle", "Process exiting with code " + std::to_string(128 + signal), true);
    stopLog();
}

void watchSignals(sigset_t set) {
    while (true) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        const win32::HWND window = win32::FindWindowW(windows::kMainWindowClassName, nullptr);
        if (window != nullptr && win32::PostMessageW(window, win32::WM_CLOSE, 0, 0)) continue;
        logExitWithoutMainWindow(signal);
        endByDefault(signal);
    }
}

}  // namespace

void closeMainWindowOnTermination() {
    const sigset_t set = terminationSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread(watchSignals, set).detach();
}

}  // namespace morvi::application
