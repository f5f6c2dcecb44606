#pragma once
// The application run: the empty initial scene, the start-up window, the main
// window and the message loop of the user-interface thread. Its result is the
// process exit code.

#include <memory>
#include <string_view>

#include "application/settings_file.h"
#include "platform/win32_base/types.h"

namespace morvi::viewport {
class RenderScene;
}
namespace morvi::windows {
class StartupWindow;
}

namespace morvi::application {

class MainWindowChannel;

int runApplication(win32::HINSTANCE instance, int showCommand);
// 1 when the run cannot begin; otherwise the code of the quit message.
int runMainWindow(win32::HINSTANCE instance, int showCommand, std::shared_ptr<const viewport::RenderScene> scene);

// Decides whether a key pressed in a window other than the main window is
// consumed before it is translated and dispatched.
using KeyPreTranslation = bool (*)(win32::HWND mainWindow, win32::UINT virtualKey, bool systemKey);

// Retrieves and dispatches the thread's messages until the quit message and
// returns its code. Key-down and system-key-down messages of any window but
// the main window go to the pre-translation first.
int runMessageLoop(win32::HWND mainWindow, KeyPreTranslation preTranslate);

// One run of the main window, in two stages so that each can be watched:
// begin() brings the window up to the point where the loop starts, loop() runs
// the loop and releases what the run holds.
class MainWindowRun {
public:
    MainWindowRun();
    ~MainWindowRun();
    MainWindowRun(const MainWindowRun&) = delete;
    MainWindowRun& operator=(const MainWindowRun&) = delete;

    // False, after logging why, when the run cannot begin. An empty channel
    // name leaves the instance channel closed.
    bool begin(win32::HINSTANCE instance, int showCommand, std::shared_ptr<const viewport::RenderScene> scene,
               std::string_view channelName);
    int loop(KeyPreTranslation preTranslate);

    win32::HWND window() const { return window_; }
    windows::StartupWindow* startupWindow() const { return startupWindow_.get(); }
    const settings::ApplicationSettings& settings() const { return settings_; }

private:
    void showMainWindow(int showCommand);
    void release();

    win32::HINSTANCE instance_ = nullptr;
    std::shared_ptr<const viewport::RenderScene> scene_;
    settings::ApplicationSettings settings_;
    std::unique_ptr<windows::StartupWindow> startupWindow_;
    win32::HWND window_ = nullptr;
    std::unique_ptr<MainWindowChannel> channel_;
};

}  // namespace morvi::application
