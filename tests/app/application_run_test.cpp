// The application run in one process under the headless window layer: how the
// main window is first shown, start-up cloaking and its end, the failures
// before the loop, the hand-over message and the message loop's routing.

#include "app/application_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/instance_hand_over.h"
#include "platform/headless/headless.h"
#include "platform/win32/dwm.h"
#include "platform/win32/input.h"
#include "platform/win32/input_injection.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "runtime/command_line/model_hand_over.h"
#include "runtime/log/application_log.h"
#include "tests/app/app_test_support.h"
#include "viewport/render_scene.h"
#include "windows/application_state.h"
#include "windows/main_window.h"
#include "windows/main_window_shell.h"
#include "windows/startup_window.h"

namespace morvi::application {
namespace {

using namespace win32;
using test::eventMessages;

bool cloaked(HWND window) {
    DWORD value = 0;
    DwmGetWindowAttribute(window, DWMWA_CLOAKED, &value, sizeof(value));
    return value != 0;
}

RECT windowRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

// Dispatches everything queued without waiting.
void pumpQueued() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class ApplicationRunTest : public testing::Test {
protected:
    void SetUp() override {
        headless::start();
        windows::pendingModelPaths().clear();
    }
    void TearDown() override { windows::pendingModelPaths().clear(); }

    std::filesystem::path makeModelFile(const std::string& name) const {
        const auto path = folders_.root() / name;
        std::ofstream(path) << "model";
        return path;
    }

    test::PrivateFolders folders_;
};

TEST_F(ApplicationRunTest, StartupDisplayModeDecidesTheFirstShow) {
    struct Case {
        const char* settings;
        bool fullScreen;
        bool maximised;
    };
    const Case cases[] = {
        {R"(<morviCadSettings version="56"><display startupDisplayMode="windowed"/></morviCadSettings>)", false, false},
        {R"(<morviCadSettings version="56"><display startupDisplayMode="maximized"/></morviCadSettings>)", false, true},
        {R"(<morviCadSettings version="56"><display startupDisplayMode="fullscreen"/></morviCadSettings>)", true,
         false},
        {R"(<morviCadSettings version="56"><display startupDisplayMode="Windowed"/></morviCadSettings>)", true, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        headless::start();
        folders_.writeSettings(c.settings);
        MainWindowRun run;
        ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), ""));
        const HWND window = run.window();
        auto* state = windows::applicationStateOf(window);
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        const RECT rect = windowRect(window);
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        if (c.fullScreen) {
            EXPECT_EQ(state->displayMode, windows::DisplayMode::fullScreen);
            EXPECT_TRUE(style & WS_POPUP);
            EXPECT_FALSE(style & WS_CAPTION);
            EXPECT_EQ(rect.left, 0);
            EXPECT_EQ(rect.top, 0);
            EXPECT_EQ(rect.right, 1920);
            EXPECT_EQ(rect.bottom, 1080);
            // Leaving full screen later gives back the captioned window, maximised.
            EXPECT_EQ(state->savedPlacement.placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
            EXPECT_TRUE(static_cast<DWORD>(state->savedPlacement.style) & WS_CAPTION);
        } else {
            EXPECT_EQ(state->displayMode, windows::DisplayMode::normal);
            EXPECT_TRUE(style & WS_CAPTION);
            EXPECT_EQ(IsZoomed(window) != 0, c.maximised);
            if (!c.maximised) {
                EXPECT_EQ(rect.right - rect.left, 1280);
                EXPECT_EQ(rect.bottom - rect.top, 800);
            }
        }
        DestroyWindow(window);
    }
}

TEST_F(ApplicationRunTest, MainWindowStaysCloakedUnderTheStartupWindowUntilItsFirstFrame) {
    folders_.writeSettings(R"(<morviCadSettings><display startupDisplayMode="windowed"/></morviCadSettings>)");
    MainWindowRun run;
    ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), ""));
    const HWND window = run.window();
    auto* state = windows::applicationStateOf(window);
    ASSERT_NE(state, nullptr);
    const HWND splash = run.startupWindow()->window();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_EQ(run.startupWindow()->progressText(), "Ready");
    EXPECT_EQ(run.startupWindow()->progressPercent(), 100);
    EXPECT_TRUE(cloaked(window));
    EXPECT_TRUE(state->mainWindowCloaked);

    // The first painted frame has asked to be presented; presenting it ends start-up.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, window, windows::kFrameReadyMessage, windows::kFrameReadyMessage, PM_NOREMOVE));
    pumpQueued();
    EXPECT_FALSE(cloaked(window));
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(run.startupWindow()->window(), nullptr);
    EXPECT_EQ(state->startupWindow, nullptr);
    DestroyWindow(window);
}

TEST_F(ApplicationRunTest, MinimisedStartRemovesTheStartupWindowAtOnceWithoutCloaking) {
    for (const int command : {SW_SHOWMINIMIZED, SW_MINIMIZE}) {
        SCOPED_TRACE(command);
        headless::start();
        folders_.writeSettings(R"(<morviCadSettings><display startupDisplayMode="fullscreen"/></morviCadSettings>)");
        MainWindowRun run;
        ASSERT_TRUE(run.begin(nullptr, command, viewport::makeDocumentScene({}), ""));
        const HWND window = run.window();
        EXPECT_TRUE(IsIconic(window)) << "minimised whatever the display mode says";
        EXPECT_FALSE(cloaked(window));
        EXPECT_EQ(run.startupWindow()->window(), nullptr);
        auto* state = windows::applicationStateOf(window);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->startupWindow, nullptr);
        EXPECT_EQ(state->displayMode, windows::DisplayMode::normal);
        DestroyWindow(window);
    }
}

TEST_F(ApplicationRunTest, PendingModelsAreRequestedBeforeTheFirstMessageIsRetrieved) {
    windows::pendingModelPaths().push_back(makeModelFile("waiting.mrv"));
    MainWindowRun run;
    ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), ""));
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, run.window(), windows::kOpenPendingModelsMessage, windows::kOpenPendingModelsMessage,
                             PM_NOREMOVE));
    pumpQueued();
    EXPECT_TRUE(windows::pendingModelPaths().empty()) << "the request takes the waiting paths";
    DestroyWindow(run.window());
}

TEST_F(ApplicationRunTest, FailuresBeforeTheLoopAreLoggedAndEndTheRunWithOne) {
    EXPECT_EQ(runMainWindow(nullptr, SW_SHOWNORMAL, nullptr), 1);
    EXPECT_EQ(eventMessages().back(), "Initial render scene is unavailable");

    // The class is already taken, as when another run of this process still holds it.
    WNDCLASSEXW taken;
    taken.lpfnWndProc = &DefWindowProcW;
    taken.lpszClassName = windows::kMainWindowClassName;
    ASSERT_NE(RegisterClassExW(&taken), 0);
    EXPECT_EQ(runMainWindow(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({})), 1);
    EXPECT_EQ(eventMessages().back(), "Window-class registration failed; error=1410");
    EXPECT_EQ(FindWindowW(windows::kStartupWindowClassName, nullptr), nullptr)
        << "a failed run closes its start-up window";
}

TEST_F(ApplicationRunTest, DestroyingTheMainWindowEndsTheLoopWithCodeZero) {
    MainWindowRun run;
    ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), ""));
    PostMessageW(run.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(run.loop(&windows::preTranslateKeyBinding), 0);
    EXPECT_FALSE(IsWindow(run.window()));
    const auto messages = eventMessages();
    EXPECT_TRUE(test::containsInOrder(messages, {"Main window created", "Main window destroyed"}));
}

TEST_F(ApplicationRunTest, CopyDataRecordsAreCheckedBeforeAPathIsQueued) {
    MainWindowRun run;
    ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), ""));
    pumpQueued();
    const auto model = makeModelFile("handed.mrv");
    auto payload = encodeHandOverPayload(model);
    ASSERT_TRUE(payload);
    std::vector<std::uint8_t> odd(*payload);
    odd.push_back(0);
    std::vector<std::uint8_t> unterminated(*payload);
    unterminated[unterminated.size() - 2] = 'x';
    const auto missing = encodeHandOverPayload(folders_.root() / "missing.mrv");

    struct Case {
        const char* name;
        ULONG_PTR tag;
        std::vector<std::uint8_t>* bytes;
        bool nullRecord;
        LRESULT answer;
    };
    std::vector<std::uint8_t> missingBytes = *missing;
    const Case cases[] = {
        {"valid", kModelHandOverTag, &*payload, false, 1},
        {"no record", kModelHandOverTag, &*payload, true, 0},
        {"wrong tag", kModelHandOverTag + 1, &*payload, false, 0},
        {"odd size", kModelHandOverTag, &odd, false, 0},
        {"no terminating NUL", kModelHandOverTag, &unterminated, false, 0},
        {"file does not exist", kModelHandOverTag, &missingBytes, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows::pendingModelPaths().clear();
        COPYDATASTRUCT record;
        record.dwData = c.tag;
        record.cbData = static_cast<DWORD>(c.bytes->size());
        record.lpData = c.bytes->data();
        const LRESULT answer =
            SendMessageW(run.window(), WM_COPYDATA, 0, c.nullRecord ? 0 : reinterpret_cast<LPARAM>(&record));
        EXPECT_EQ(answer, c.answer);
        MSG msg;
        const bool requested = PeekMessageW(&msg, run.window(), windows::kOpenPendingModelsMessage,
                                            windows::kOpenPendingModelsMessage, PM_REMOVE);
        EXPECT_EQ(requested, c.answer == 1);
        if (c.answer == 1) {
            ASSERT_EQ(windows::pendingModelPaths().size(), 1u);
            EXPECT_EQ(windows::pendingModelPaths().front(), model);
        } else {
            EXPECT_TRUE(windows::pendingModelPaths().empty());
        }
    }
    DestroyWindow(run.window());
}

TEST_F(ApplicationRunTest, ChannelDeliversHandOversToTheWindowOnItsOwnThread) {
    MainWindowRun run;
    ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), "Local\\MorviCAD.Test.Channel"));
    const HWND window = run.window();
    pumpQueued();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    const auto model = makeModelFile("from-second.mrv");
    const auto missing = folders_.root() / "not-there.mrv";
    HandOverOutcome accepted;
    HandOverOutcome refused;
    std::thread second([&] {
        accepted = handOverToRunningInstance("Local\\MorviCAD.Test.Channel", model);
        refused = handOverToRunningInstance("Local\\MorviCAD.Test.Channel", missing);
    });
    // The window's thread must keep pumping for the cross-thread sends to land.
    for (int i = 0; i < 2000 && !(refused.windowFound); ++i) {
        pumpQueued();
        Sleep(2);
    }
    second.join();
    pumpQueued();
    EXPECT_TRUE(accepted.windowFound);
    EXPECT_TRUE(accepted.modelAccepted);
    EXPECT_TRUE(refused.windowFound);
    EXPECT_FALSE(refused.modelAccepted);
    EXPECT_FALSE(IsIconic(window)) << "the activation request restores the window";
    const auto messages = eventMessages();
    EXPECT_TRUE(test::containsInOrder(messages, {"opening models is not available yet: " + model.string()}));

    const auto nobody = handOverToRunningInstance("Local\\MorviCAD.Test.Nobody", model);
    EXPECT_FALSE(nobody.windowFound);
    EXPECT_FALSE(nobody.modelAccepted);
    DestroyWindow(window);
}

// Records what reaches the pre-translation and consumes the key A.
std::vector<std::pair<UINT, bool>>& offered() {
    static std::vector<std::pair<UINT, bool>> keys;
    return keys;
}
bool consumeA(HWND, UINT virtualKey, bool systemKey) {
    offered().emplace_back(virtualKey, systemKey);
    return virtualKey == 'A';
}

std::vector<UINT>& childKeys() {
    static std::vector<UINT> keys;
    return keys;
}
LRESULT recordingChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR) {
        childKeys().push_back(message == WM_CHAR ? 0x10000u + static_cast<UINT>(wParam) : static_cast<UINT>(wParam));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ApplicationRunTest, KeysForChildrenMeetThePreTranslationFirst) {
    offered().clear();
    childKeys().clear();
    folders_.writeSettings(R"(<morviCadSettings><display startupDisplayMode="windowed"/></morviCadSettings>)");
    MainWindowRun run;
    ASSERT_TRUE(run.begin(nullptr, SW_SHOWNORMAL, viewport::makeDocumentScene({}), ""));
    const HWND main = run.window();
    pumpQueued();
    WNDCLASSEXW childClass;
    childClass.lpfnWndProc = &recordingChild;
    childClass.lpszClassName = "MorviTestChild";
    ASSERT_NE(RegisterClassExW(&childClass), 0);
    const HWND child = CreateWindowExW(0, "MorviTestChild", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, main, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(child, nullptr);

    SetFocus(child);
    injectKey('A', true);
    injectKey('A', false);
    injectKey('B', true);
    injectKey('B', false);
    injectKey(VK_MENU, true);
    injectKey('F', true);
    injectKey('F', false);
    injectKey(VK_MENU, false);
    SetFocus(main);
    injectKey('C', true);
    injectKey('C', false);
    PostQuitMessage(-3);
    EXPECT_EQ(run.loop(&consumeA), -3) << "the quit code comes back unchanged, sign included";

    const std::vector<std::pair<UINT, bool>> expectedOffers{{'A', false}, {'B', false}, {VK_MENU, true}, {'F', true}};
    EXPECT_EQ(offered(), expectedOffers) << "keys of the main window itself are never offered";
    ASSERT_FALSE(childKeys().empty());
    EXPECT_EQ(std::count(childKeys().begin(), childKeys().end(), static_cast<UINT>('A')), 0)
        << "a consumed key is neither dispatched nor translated";
    EXPECT_EQ(std::count(childKeys().begin(), childKeys().end(), 0x10000u + 'a'), 0);
    EXPECT_EQ(std::count(childKeys().begin(), childKeys().end(), static_cast<UINT>('B')), 1);
    EXPECT_EQ(std::count(childKeys().begin(), childKeys().end(), static_cast<UINT>('F')), 1);
}

}  // namespace
}  // namespace morvi::application
