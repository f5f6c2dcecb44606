#include "windows/main_window.h"

#include <cctype>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/win32/drop_files.h"
#include "platform/win32/dwm.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "runtime/command_line/model_hand_over.h"
#include "runtime/log/application_log.h"
#include "windows/application_state.h"
#include "windows/main_window_shell.h"
#include "windows/startup_window.h"

namespace morvi::windows {
namespace {

using namespace win32;
using application::LogLevel;

void setCloaked(HWND window, bool cloaked) {
    const BOOL value = cloaked ? 1 : 0;
    DwmSetWindowAttribute(window, DWMWA_CLOAK, &value, sizeof(value));
}

LRESULT handleCreate(HWND window, LPARAM lParam) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const auto* params = creation ? static_cast<const MainWindowCreateParams*>(creation->lpCreateParams) : nullptr;
    if (params == nullptr || !params->scene) return -1;

    auto state = std::make_unique<ApplicationState>();
    state->window = window;
    state->shownScene = params->scene;
    state->settings = settings::readSettingsFile();
    application::configureLog(state->settings.fileLoggingLevel, static_cast<int>(state->settings.logRetentionDays));
    if (params->startupWindow != nullptr) params->startupWindow->setProgress("Opening workspace", 97);
    state->startupWindow = params->startupWindow;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
    SetTimer(window, kPanelTimerId, kPanelTimerMilliseconds, nullptr);
    return 0;
}

// The empty workspace is black. The first painted frame ends start-up: until
// then the start-up window stays above the cloaked main window.
void paintWorkspace(HWND window, ApplicationState* state) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(window, &paint);
    if (state != nullptr && state->startupWindow != nullptr && !state->framePending) {
        state->framePending = true;
        PostMessageW(window, kFrameReadyMessage, 0, 0);
    }
}

// Reveals what start-up kept out of sight and removes the start-up window.
void endStartup(HWND window, ApplicationState& state) {
    if (state.startupWindow == nullptr) return;
    UpdateWindow(window);
    for (const HWND hidden : state.startupHiddenWindows) {
        if (!IsWindow(hidden)) continue;
        ShowWindow(hidden, SW_SHOWNOACTIVATE);
        RedrawWindow(hidden, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
    }
    if (state.mainWindowCloaked) {
        setCloaked(window, false);
        state.mainWindowCloaked = false;
    }
    for (const HWND hidden : state.startupHiddenWindows) {
        if (IsWindow(hidden)) setCloaked(hidden, false);
    }
    state.startupHiddenWindows.clear();
    DwmFlush();
    state.startupWindow->destroyWindow();
    state.startupWindow = nullptr;
}

LRESULT handleCopyData(HWND window, LPARAM lParam) {
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (record == nullptr) return 0;
    auto path = application::acceptHandedOverModelPath(record->dwData, record->lpData, record->cbData);
    if (!path) return 0;
    pendingModelPaths().push_back(std::move(*path));
    PostMessageW(window, kOpenPendingModelsMessage, 0, 0);
    return 1;
}

// Models are opened by the document session, which the window does not have
// yet: each waiting path is reported and let go, so that none is counted as
// open.
void openPendingModels() {
    auto paths = std::exchange(pendingModelPaths(), {});
    for (const auto& path : paths) {
        application::writeLog(LogLevel::warning, "command",
                              "Model not opened, opening models is not available yet: " + path.string(), true);
    }
}

void handleDestroy(HWND window) {
    application::writeLog(LogLevel::information, "lifecycle", "Main window destroyed", true);
    KillTimer(window, kPanelTimerId);
    auto* state = reinterpret_cast<ApplicationState*>(SetWindowLongPtrW(window, GWLP_USERDATA, 0));
    delete state;
    PostQuitMessage(0);
}

}  // namespace

bool isMainWindow(HWND window) {
    char name[64] = {};
    const int length = GetClassNameW(window, name, sizeof(name));
    if (length <= 0) return false;
    const std::string_view expected = kMainWindowClassName;
    if (static_cast<std::size_t>(length) != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(expected[i]))) {
            return false;
        }
    }
    return true;
}

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return handleCreate(window, lParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paintWorkspace(window, applicationStateOf(window));
            return 0;
        case kFrameReadyMessage:
            if (ApplicationState* state = applicationStateOf(window)) {
                endStartup(window, *state);
                state->framePending = false;
            }
            return 0;
        case WM_TIMER:
            // The panel tick polls the open panels' previews; no panel exists yet.
            if (wParam == kPanelTimerId) return 0;
            break;
        case WM_COPYDATA:
            return handleCopyData(window, lParam);
        case kOpenPendingModelsMessage:
            openPendingModels();
            return 0;
        case WM_DROPFILES:
            DragFinish(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_DESTROY:
            handleDestroy(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace morvi::windows
