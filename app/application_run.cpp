#include "app/application_run.h"

#include <string>

#include "app/instance_hand_over.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/drop_files.h"
#include "platform/win32/dwm.h"
#include "platform/win32/input.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "runtime/command_line/model_hand_over.h"
#include "runtime/log/application_log.h"
#include "viewport/render_scene.h"
#include "windows/application_state.h"
#include "windows/main_window.h"
#include "windows/main_window_shell.h"
#include "windows/startup_window.h"

namespace morvi::application {
namespace {

using namespace win32;

void logStartup(LogLevel level, std::string_view message) { writeLog(level, "startup", message, true); }

bool isMinimisedStart(int showCommand) { return showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE; }

// Cloaks the main window and the windows it owns so that nothing of it shows
// until its first frame; the window procedure reveals them.
void cloakForStartup(HWND window, windows::ApplicationState& state) {
    const BOOL on = 1;
    state.mainWindowCloaked = DwmSetWindowAttribute(window, DWMWA_CLOAK, &on, sizeof(on)) == S_OK;
    windows::CloakOwnedContext context{window, &state.startupHiddenWindows};
    EnumThreadWindows(GetCurrentThreadId(), &windows::cloakOwnedWindow, reinterpret_cast<LPARAM>(&context));
}

}  // namespace

MainWindowRun::MainWindowRun() = default;

MainWindowRun::~MainWindowRun() { release(); }

bool MainWindowRun::begin(HINSTANCE instance, int showCommand, std::shared_ptr<const viewport::RenderScene> scene,
                          std::string_view channelName) {
    if (!scene) {
        logStartup(LogLevel::error, "Initial render scene is unavailable");
        return false;
    }
    instance_ = instance;
    scene_ = std::move(scene);
    settings_ = settings::readSettingsFile();
    const std::string& displayMode = settings_.display.startupDisplayMode;

    startupWindow_ = std::make_unique<windows::StartupWindow>();
    startupWindow_->run(instance, displayMode);
    startupWindow_->setProgress("Preparing application window", 6);

    WNDCLASSEXW windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &windows::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = windows::kMainWindowClassName;
    if (RegisterClassExW(&windowClass) == 0) {
        logStartup(LogLevel::error, "Window-class registration failed; error=" + std::to_string(GetLastError()));
        release();
        return false;
    }

    windows::MainWindowCreateParams params{scene_, startupWindow_.get()};
    window_ =
        CreateWindowExW(0, windows::kMainWindowClassName, windows::kMainWindowTitle,
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, windows::kMainWindowWidth,
                        windows::kMainWindowHeight, nullptr, nullptr, instance, &params);
    if (window_ == nullptr) {
        logStartup(LogLevel::error, "Main-window creation failed; error=" + std::to_string(GetLastError()));
        release();
        return false;
    }

    logStartup(LogLevel::information, "Main window created");
    DragAcceptFiles(window_, 1);
    startupWindow_->setProgress("Ready", 100);

    windows::ApplicationState* state = windows::applicationStateOf(window_);
    if (!isMinimisedStart(showCommand) && state != nullptr && state->startupWindow != nullptr) {
        cloakForStartup(window_, *state);
    }
    windows::applyDarkWindowFrame(window_);
    showMainWindow(showCommand);
    UpdateWindow(window_);

    if (!windows::pendingModelPaths().empty()) {
        PostMessageW(window_, windows::kOpenPendingModelsMessage, 0, 0);
    }
    if (!channelName.empty()) {
        channel_ = MainWindowChannel::open(window_, channelName);
        if (!channel_) {
            writeLog(LogLevel::warning, "lifecycle",
                     "Model hand-over channel could not be opened; later instances cannot reach this one", true);
        }
    }
    return true;
}

void MainWindowRun::showMainWindow(int showCommand) {
    windows::ApplicationState* state = windows::applicationStateOf(window_);
    if (isMinimisedStart(showCommand)) {
        ShowWindow(window_, showCommand);
        if (state != nullptr) state->startupWindow = nullptr;
        startupWindow_->destroyWindow();
        return;
    }
    if (state == nullptr) {
        ShowWindow(window_, SW_SHOWMAXIMIZED);
        return;
    }
    const std::string& mode = settings_.display.startupDisplayMode;
    if (mode == "windowed") {
        ShowWindow(window_, SW_SHOWNORMAL);
    } else if (mode == "maximized") {
        ShowWindow(window_, SW_SHOWMAXIMIZED);
    } else {
        // Leaving full screen later restores a maximised window.
        GetWindowPlacement(window_, &state->savedPlacement.placement);
        state->savedPlacement.placement.showCmd = SW_SHOWMAXIMIZED;
        state->savedPlacement.style = GetWindowLongPtrW(window_, GWL_STYLE);
        state->savedPlacement.exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
        windows::enterFullScreen(window_, false);
        ShowWindow(window_, SW_SHOW);
    }
}

int MainWindowRun::loop(KeyPreTranslation preTranslate) {
    const int code = runMessageLoop(window_, preTranslate);
    release();
    return code;
}

void MainWindowRun::release() {
    // Stopping the channel waits for a record being delivered. That never waits
    // on this thread: the loop ends only after WM_DESTROY, a send issued before
    // then was served by GetMessageW ahead of the quit message, and one issued
    // after finds no window and fails at once.
    channel_.reset();
    startupWindow_.reset();
    scene_.reset();
    settings_ = {};
}

int runMessageLoop(HWND mainWindow, KeyPreTranslation preTranslate) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        if (keyDown && msg.hwnd != mainWindow && preTranslate != nullptr &&
            preTranslate(mainWindow, static_cast<UINT>(msg.wParam), msg.message == WM_SYSKEYDOWN)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return msg.message == WM_QUIT ? static_cast<int>(static_cast<INT_PTR>(msg.wParam)) : 1;
}

int runMainWindow(HINSTANCE instance, int showCommand, std::shared_ptr<const viewport::RenderScene> scene) {
    MainWindowRun run;
    if (!run.begin(instance, showCommand, std::move(scene), kInstanceChannelName)) return 1;
    return run.loop(&windows::preTranslateKeyBinding);
}

int runApplication(HINSTANCE instance, int showCommand) {
    writeLog(LogLevel::information, "startup",
             "Creating an empty initial workspace; session restoration may replace it", true);
    return runMainWindow(instance, showCommand, viewport::makeDocumentScene({}));
}

}  // namespace morvi::application
