// The process entry across real processes: the running instance and a second
// one that hands its model over, the guard held by an instance without a
// window yet, the legacy import, and a run that cannot begin or throws. Each
// process is this test executable started in a child role with private
// data, runtime and configuration folders.

#include "app/process_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/termination_signals.h"
#include "platform/headless/headless.h"
#include "platform/instance_channel.h"
#include "platform/kernel_object_folder.h"
#include "platform/named_mutex.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "runtime/command_line/model_hand_over.h"
#include "runtime/log/application_log.h"
#include "tests/app/app_test_support.h"
#include "tests/support/child_process.h"
#include "topology/boolean/boolean_reproduction.h"
#include "windows/main_window.h"

namespace morvi::application {
namespace {

using namespace std::chrono_literals;
using namespace win32;

// The parent asks a child to end by creating this file in the child's folder.
std::filesystem::path quitFile(const std::vector<std::string>& args) {
    return std::filesystem::path(args.at(0)) / "quit";
}

HWND waitForMainWindow() {
    for (int i = 0; i < 3000; ++i) {
        if (HWND window = FindWindowW(windows::kMainWindowClassName, nullptr)) return window;
        std::this_thread::sleep_for(5ms);
    }
    return nullptr;
}

bool channelListening() {
    std::error_code error;
    const auto folder = platform::kernelObjectFolder(error);
    return !error && std::filesystem::exists(platform::instanceChannelSocketPath(folder, kInstanceChannelName));
}

// A running instance: says "ready" once its window listens for hand-overs,
// reports the first model it is handed, and closes its window when asked.
MORVI_TEST_CHILD(runningInstance) {
    headless::start();
    std::thread watcher([args] {
        const HWND window = waitForMainWindow();
        while (!channelListening()) std::this_thread::sleep_for(5ms);
        test::childSay("ready");
        bool reported = false;
        while (!std::filesystem::exists(quitFile(args))) {
            if (!reported && test::containsInOrder(test::eventMessages(), {"opening models is not available yet: "})) {
                test::childSay("received");
                reported = true;
            }
            std::this_thread::sleep_for(5ms);
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    const int code = runProcessEntry({}, nullptr, SW_SHOWNORMAL);
    watcher.join();
    return code;
}

// Any start of the program with the given arguments (after the folder).
MORVI_TEST_CHILD(entryWith) {
    headless::start();
    return runProcessEntry(std::vector<std::string>(args.begin() + 1, args.end()), nullptr, SW_SHOWNORMAL);
}

// A start whose main window class is already taken, so the run cannot begin.
MORVI_TEST_CHILD(classTaken) {
    headless::start();
    WNDCLASSEXW taken;
    taken.lpfnWndProc = &DefWindowProcW;
    taken.lpszClassName = windows::kMainWindowClassName;
    if (RegisterClassExW(&taken) == 0) return 90;
    return runProcessEntry(std::vector<std::string>(args.begin() + 1, args.end()), nullptr, SW_SHOWNORMAL);
}

// An instance that holds the guard but has no window yet.
MORVI_TEST_CHILD(guardOnly) {
    auto guard = platform::NamedMutex::create(kSingleInstanceMutexName, true);
    if (guard.status() != platform::NamedMutex::CreateStatus::created) return 91;
    test::childSay("held");
    while (!std::filesystem::exists(quitFile(args))) std::this_thread::sleep_for(5ms);
    return 0;
}

constexpr UINT kBreakMessage = WM_APP + 0x77;
LRESULT throwingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kBreakMessage) throw std::runtime_error("window procedure broke on purpose");
    return DefWindowProcW(window, message, wParam, lParam);
}

// A run during which a window of the user-interface thread throws from its
// procedure once the main window exists.
MORVI_TEST_CHILD(throwingRun) {
    headless::start();
    WNDCLASSEXW breakingClass;
    breakingClass.lpfnWndProc = &throwingProcedure;
    breakingClass.lpszClassName = "MorviTestBreaking";
    if (RegisterClassExW(&breakingClass) == 0) return 92;
    const HWND breaking =
        CreateWindowExW(0, "MorviTestBreaking", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (breaking == nullptr) return 93;
    std::thread breaker([breaking] {
        waitForMainWindow();
        PostMessageW(breaking, kBreakMessage, 0, 0);
    });
    const int code = runProcessEntry({}, nullptr, SW_SHOWNORMAL);
    breaker.join();
    return code;
}

// A start whose window system cannot be brought up.
MORVI_TEST_CHILD(brokenWindowSystem) {
    return runProcessEntry({}, nullptr, SW_SHOWNORMAL,
                           []() -> const char* { throw std::runtime_error("no window system on purpose"); });
}

// A start that ends early; it answers 0 when failed Booleans go to the
// "booleans" folder of the data folder.
MORVI_TEST_CHILD(reproductionFolder) {
    (void)runProcessEntry({}, nullptr, SW_SHOWNORMAL,
                          []() -> const char* { throw std::runtime_error("no window system on purpose"); });
    const char* localData = std::getenv("LOCALAPPDATA");
    if (localData == nullptr) return 94;
    return topology::booleanReproductionFolder() == std::filesystem::path(localData) / "MorviCAD" / "booleans" ? 0 : 95;
}

// A start that stops in the window system's start-up, before any main
// window, with the termination handling installed as main() installs it.
MORVI_TEST_CHILD(stuckStartup) {
    closeMainWindowOnTermination();
    return runProcessEntry({}, nullptr, SW_SHOWNORMAL, []() -> const char* {
        test::childSay("starting");
        for (;;) std::this_thread::sleep_for(1s);
    });
}

class ProcessEntryTest : public testing::Test {
protected:
    test::ChildProcess start(const std::string& child, std::vector<std::string> args = {}) {
        args.insert(args.begin(), folders_.root().string());
        return test::ChildProcess::start(child, args, folders_.environment());
    }
    std::filesystem::path makeModelFile(const std::string& name) const {
        const auto path = folders_.root() / name;
        std::ofstream(path) << "model";
        return path;
    }
    void askToQuit() const { std::ofstream(folders_.root() / "quit") << "quit"; }

    test::PrivateFolders folders_;
};

TEST_F(ProcessEntryTest, SecondInstanceHandsItsModelToTheRunningWindowAndExitsWithZero) {
    const auto model = makeModelFile("bracket.mrv");
    auto first = start("runningInstance");
    ASSERT_EQ(first.readLine(), "ready");

    auto second = start("entryWith", {model.string()});
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(first.readLine(), "received") << "the running window got the path through WM_COPYDATA";

    auto import = start("entryWith", {"--import-legacy-data"});
    EXPECT_EQ(import.wait(), 6) << "no import while another instance runs";

    askToQuit();
    EXPECT_EQ(first.wait(), 0);
    const auto lines = folders_.logLines();
    EXPECT_TRUE(test::containsInOrder(lines, {"[lifecycle]", "Process started; architecture=x64"}));
    EXPECT_TRUE(test::containsInOrder(
        lines, {"Creating an empty initial workspace; session restoration may replace it", "Main window created",
                "opening models is not available yet: " + model.string(), "Main window destroyed",
                "Process exiting with code 0", "Application run ended"}));
    // Each process has its own writer, so only the running instance's lines keep their order.
    EXPECT_TRUE(test::containsInOrder(lines, {"An existing application instance is already starting or running"}));
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("did not accept"), std::string::npos) << line;
        EXPECT_EQ(line.find("was not handed over"), std::string::npos) << line;
    }
}

TEST_F(ProcessEntryTest, SecondInstanceBeforeTheRunningWindowExistsDropsThePath) {
    const auto model = makeModelFile("early.mrv");
    auto holder = start("guardOnly");
    ASSERT_EQ(holder.readLine(), "held");
    auto second = start("entryWith", {model.string()});
    EXPECT_EQ(second.wait(), 0);
    askToQuit();
    EXPECT_EQ(holder.wait(), 0);
    const auto lines = folders_.logLines();
    EXPECT_TRUE(test::containsInOrder(
        lines, {"An existing application instance is already starting or running",
                "The running instance has no window yet; the model was not handed over: \"" + model.string() + "\"",
                "Application run ended"}));
    const auto dropped = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("was not handed over") != std::string::npos;
    });
    ASSERT_NE(dropped, lines.end());
    EXPECT_NE(dropped->find("[warning] [lifecycle]"), std::string::npos) << *dropped;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("did not accept"), std::string::npos) << line;
        EXPECT_EQ(line.find("Process exiting"), std::string::npos) << "a second instance writes no exit line";
    }
}

TEST_F(ProcessEntryTest, RunThatCannotBeginExitsWithOneAfterLoggingWhy) {
    const auto notUtf8 = makeModelFile("caf\xE9.mrv");
    const std::string longArgument = "--" + std::string(400, 'x');
    auto child =
        start("classTaken", {"--replace-existing", "loose.txt", "/no/such/model.mrv", notUtf8.string(), longArgument});
    EXPECT_EQ(child.wait(), 1);
    const std::string shownNotUtf8 = (folders_.root() / "caf\\xE9.mrv").string();
    EXPECT_TRUE(test::containsInOrder(
        folders_.logLines(),
        {"Process started; architecture=x64",
         "Ignored command-line argument \"--replace-existing\": it is not an option the program knows",
         "Ignored command-line argument \"loose.txt\": it is not an absolute path",
         "Ignored command-line argument \"/no/such/model.mrv\": it cannot be found (No such file or directory)",
         "Ignored command-line argument \"" + shownNotUtf8 +
             "\": the file exists, but its name is not UTF-8 text and cannot be opened as a model",
         "Ignored command-line argument \"--" + std::string(158, 'x') + "...\": it is not an option the program knows",
         "Window-class registration failed; error=1410", "Process exiting with code 1", "Application run ended"}));
}

TEST_F(ProcessEntryTest, ExceptionLeavingTheRunIsLoggedAndExitsWithOne) {
    auto child = start("throwingRun");
    EXPECT_EQ(child.wait(), 1);
    EXPECT_TRUE(test::containsInOrder(folders_.logLines(),
                                      {"Main window created", "Unhandled exception: window procedure broke on purpose",
                                       "Process exiting with code 1", "Application run ended"}));
}

TEST_F(ProcessEntryTest, WindowSystemThatFailsToStartIsLoggedLikeAFailedRun) {
    auto child = start("brokenWindowSystem");
    EXPECT_EQ(child.wait(), 1);
    const auto lines = folders_.logLines();
    EXPECT_TRUE(test::containsInOrder(
        lines, {"Process started; architecture=x64", "Unhandled exception: no window system on purpose",
                "Process exiting with code 1", "Application run ended"}));
    for (const auto& line : lines) EXPECT_EQ(line.find("Main window created"), std::string::npos);
}

TEST_F(ProcessEntryTest, StartUpSendsFailedBooleansToTheDataFolder) {
    auto child = start("reproductionFolder");
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(ProcessEntryTest, TerminationDuringStartupIsLoggedWithItsExitLine) {
    auto child = start("stuckStartup");
    ASSERT_EQ(child.readLine(), "starting");
    ::kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.wait(), 128 + SIGTERM) << "the signal still ends the process";
    EXPECT_TRUE(test::containsInOrder(
        folders_.logLines(),
        {"Process started; architecture=x64", "Termination signal SIGTERM received before the main window exists",
         "Process exiting with code 143", "Application run ended"}));
}

TEST_F(ProcessEntryTest, LegacyImportAsTheOnlyInstanceReturnsTheImportCodeWithoutWindows) {
    auto child = start("entryWith", {"--import-legacy-data", "--replace-existing"});
    EXPECT_EQ(child.wait(), 5) << "nothing to import in an empty folder";
    const auto lines = folders_.logLines();
    EXPECT_TRUE(test::containsInOrder(lines, {"Process started; architecture=x64", "Application run ended"}));
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Main window created"), std::string::npos);
        EXPECT_EQ(line.find("Process exiting"), std::string::npos);
    }
}

}  // namespace
}  // namespace morvi::application
