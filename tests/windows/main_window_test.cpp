// The main window procedure's creation, the start-up cloaking of owned
// windows and their return with the first frame, and full screen.

#include "windows/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/headless/headless.h"
#include "platform/win32/dwm.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "runtime/log/application_log.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"
#include "viewport/render_scene.h"
#include "windows/application_state.h"
#include "windows/main_window_shell.h"
#include "windows/startup_window.h"

namespace morvi::windows {
namespace {

using namespace win32;

bool cloaked(HWND window) {
    DWORD value = 0;
    DwmGetWindowAttribute(window, DWMWA_CLOAKED, &value, sizeof(value));
    return value != 0;
}

void pumpQueued() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        headless::start();
        WNDCLASSEXW mainClass;
        mainClass.lpfnWndProc = &windowProcedure;
        mainClass.lpszClassName = kMainWindowClassName;
        ASSERT_NE(RegisterClassExW(&mainClass), 0);
        WNDCLASSEXW plainClass;
        plainClass.lpfnWndProc = &DefWindowProcW;
        plainClass.lpszClassName = "MorviTestPlain";
        ASSERT_NE(RegisterClassExW(&plainClass), 0);
    }
    void TearDown() override {
        headless::start();
        application::configureLog("information", 14);
    }

    HWND createMain(MainWindowCreateParams* params, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
        return CreateWindowExW(0, kMainWindowClassName, "MorviCAD", style, 40, 40, 1280, 800, nullptr, nullptr, nullptr,
                               params);
    }
    HWND createPlain(HWND owner, bool visible) {
        return CreateWindowExW(0, "MorviTestPlain", "", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 50, 50, owner,
                               nullptr, nullptr, nullptr);
    }

    test::TempDir root_;
    test::ScopedVariable dataFolder_{"LOCALAPPDATA", root_.path().string()};
};

TEST_F(MainWindowTest, CreationTakesTheSceneAndConfiguresTheLogFromTheSettings) {
    std::filesystem::create_directories(root_.path() / "MorviCAD");
    std::ofstream(root_.path() / "MorviCAD" / "settings.xml")
        << R"(<morviCadSettings><diagnostics fileLoggingLevel="error" logRetentionDays="30"/></morviCadSettings>)";

    EXPECT_EQ(createMain(nullptr), nullptr) << "no creation record";
    MainWindowCreateParams noScene;
    EXPECT_EQ(createMain(&noScene), nullptr) << "a record without its scene";

    MainWindowCreateParams params{viewport::makeDocumentScene({}), nullptr};
    const HWND window = createMain(&params);
    ASSERT_NE(window, nullptr);
    ApplicationState* state = applicationStateOf(window);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->shownScene, params.scene);
    EXPECT_EQ(state->settings.fileLoggingLevel, "error");
    EXPECT_EQ(application::logFileLevel(), application::LogLevel::error);
    EXPECT_EQ(application::logRetentionDays(), 30);
    EXPECT_EQ(applicationStateOf(createPlain(nullptr, true)), nullptr) << "other windows have no state";

    DestroyWindow(window);
    EXPECT_EQ(applicationStateOf(window), nullptr);
}

TEST_F(MainWindowTest, OwnedWindowsHideDuringStartupAndReturnWithTheFirstFrame) {
    StartupWindow startup;
    ASSERT_TRUE(startup.run(nullptr, "windowed"));
    MainWindowCreateParams params{viewport::makeDocumentScene({}), &startup};
    const HWND window = createMain(&params);
    ASSERT_NE(window, nullptr);
    const HWND owned = createPlain(window, true);
    const HWND ownedByOwned = createPlain(owned, true);
    const HWND ownedHidden = createPlain(window, false);
    const HWND unowned = createPlain(nullptr, true);

    ApplicationState* state = applicationStateOf(window);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->startupWindow, &startup);
    CloakOwnedContext context{window, &state->startupHiddenWindows};
    EnumThreadWindows(GetCurrentThreadId(), &cloakOwnedWindow, reinterpret_cast<LPARAM>(&context));
    ASSERT_EQ(state->startupHiddenWindows.size(), 2u);
    for (const HWND hidden : {owned, ownedByOwned}) {
        EXPECT_NE(std::find(state->startupHiddenWindows.begin(), state->startupHiddenWindows.end(), hidden),
                  state->startupHiddenWindows.end());
        EXPECT_TRUE(cloaked(hidden));
        EXPECT_FALSE(IsWindowVisible(hidden));
    }
    EXPECT_FALSE(cloaked(ownedHidden));
    EXPECT_FALSE(cloaked(unowned));
    EXPECT_TRUE(IsWindowVisible(unowned));
    EXPECT_TRUE(IsWindowVisible(startup.window()));

    InvalidateRect(window, nullptr, 0);
    pumpQueued();  // paints, which asks for the first frame to be presented
    EXPECT_EQ(state->startupWindow, nullptr);
    EXPECT_EQ(startup.window(), nullptr);
    EXPECT_TRUE(state->startupHiddenWindows.empty());
    for (const HWND revealed : {owned, ownedByOwned}) {
        EXPECT_FALSE(cloaked(revealed));
        EXPECT_TRUE(IsWindowVisible(revealed));
    }
    EXPECT_FALSE(IsWindowVisible(ownedHidden)) << "a window hidden before start-up stays hidden";
    DestroyWindow(window);
}

TEST_F(MainWindowTest, FullScreenCoversTheMonitorOnceAndKeepsTheFirstSavedPlacement) {
    const HWND plain = createPlain(nullptr, true);
    const LONG_PTR plainStyle = GetWindowLongPtrW(plain, GWL_STYLE);
    enterFullScreen(plain, true);
    EXPECT_EQ(GetWindowLongPtrW(plain, GWL_STYLE), plainStyle) << "no state, no effect";

    MainWindowCreateParams params{viewport::makeDocumentScene({}), nullptr};
    const HWND window = createMain(&params);
    ASSERT_NE(window, nullptr);
    ApplicationState* state = applicationStateOf(window);
    enterFullScreen(window, true);
    EXPECT_EQ(state->displayMode, DisplayMode::fullScreen);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1920);
    EXPECT_EQ(rect.bottom, 1080);
    EXPECT_TRUE(static_cast<DWORD>(state->savedPlacement.style) & WS_CAPTION);
    EXPECT_EQ(state->savedPlacement.placement.rcNormalPosition.left, 40);

    SetWindowPos(window, nullptr, 5, 5, 100, 100, SWP_NOZORDER);
    enterFullScreen(window, true);
    EXPECT_EQ(state->savedPlacement.placement.rcNormalPosition.left, 40) << "already full screen: nothing changes";
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, 100);
    DestroyWindow(window);
}

}  // namespace
}  // namespace morvi::windows
