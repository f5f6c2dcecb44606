// Window classes, creation and destruction, the window tree, z-order, show
// states and per-window data.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "tests/window_system/win32/window_test_support.h"

namespace morvi::win32 {
namespace {

using test::createTestWindow;
using test::messageLog;
using test::WindowSetup;

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override { test::startHeadless(); }
    void TearDown() override { test::finishHeadless(); }
};

LRESULT plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Win32Window, ClassRegistrationRefusesDuplicatesAndBadDescriptions) {
    WNDCLASSEXW description;
    description.lpfnWndProc = plainProcedure;
    description.lpszClassName = "MorviDuplicate";
    ASSERT_NE(RegisterClassExW(&description), 0);
    description.lpszClassName = "MORVIDUPLICATE";  // class names ignore ASCII case
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&description), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    struct Bad {
        const char* what;
        WNDCLASSEXW description;
    };
    WNDCLASSEXW noProcedure;
    noProcedure.lpszClassName = "MorviNoProcedure";
    WNDCLASSEXW wrongSize;
    wrongSize.cbSize = 12;
    wrongSize.lpfnWndProc = plainProcedure;
    wrongSize.lpszClassName = "MorviWrongSize";
    WNDCLASSEXW noName;
    noName.lpfnWndProc = plainProcedure;
    WNDCLASSEXW hugeExtra;
    hugeExtra.lpfnWndProc = plainProcedure;
    hugeExtra.lpszClassName = "MorviHugeExtra";
    hugeExtra.cbWndExtra = 1 << 30;
    for (const Bad& bad : {Bad{"no procedure", noProcedure}, Bad{"wrong size", wrongSize}, Bad{"no name", noName},
                           Bad{"huge extra bytes", hugeExtra}}) {
        EXPECT_EQ(RegisterClassExW(&bad.description), 0) << bad.what;
    }

    HWND window = CreateWindowExW(0, "morviduplicate", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(UnregisterClassW("MorviDuplicate", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(window);
    EXPECT_NE(UnregisterClassW("MorviDuplicate", nullptr), 0);
    EXPECT_EQ(UnregisterClassW("MorviDuplicate", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    EXPECT_EQ(CreateWindowExW(0, "MorviDuplicate", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    EXPECT_EQ(CreateWindowExW(0, nullptr, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Win32Window, CreationSendsItsMessagesInOrderWithTheCreationParameter) {
    int parameter = 42;
    std::vector<void*> seenParameters;
    LONG_PTR userDataAtCreate = 0;
    WindowSetup setup;
    setup.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    setup.handler = [&](HWND window, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NCCREATE || message == WM_CREATE) {
            seenParameters.push_back(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        }
        if (message == WM_CREATE) {
            userDataAtCreate = GetWindowLongPtrW(window, GWLP_USERDATA);
        }
        return std::nullopt;
    };
    HWND window = createTestWindow(setup);
    ASSERT_NE(window, nullptr);
    (void)parameter;
    // The handler itself is passed through the creation record and stored as
    // user data at WM_NCCREATE, which WM_CREATE can already read.
    ASSERT_EQ(seenParameters.size(), 2u);
    EXPECT_EQ(seenParameters[0], &setup);
    EXPECT_EQ(seenParameters[1], &setup);
    EXPECT_NE(userDataAtCreate, 0);

    std::vector<UINT> expected = {
        WM_GETMINMAXINFO, WM_NCCREATE,          WM_CREATE,   WM_SIZE,     WM_MOVE,
        WM_SHOWWINDOW,    WM_WINDOWPOSCHANGING, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED};
    EXPECT_EQ(messageLog().messages(window, expected), expected);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);

    messageLog().clear();
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(messageLog().messages(window, {WM_SHOWWINDOW, WM_ACTIVATE, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_KILLFOCUS}));
    EXPECT_EQ(messageLog().entriesOf(window, WM_SHOWWINDOW).at(0).wParam, 0u);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(Win32Window, RefusedCreationReturnsNoWindowAndCleansUp) {
    struct Case {
        const char* what;
        UINT refusedMessage;
        LRESULT refusal;
        size_t destroyMessages;
    };
    for (const Case& c :
         {Case{"WM_NCCREATE returns FALSE", WM_NCCREATE, 0, 0}, Case{"WM_CREATE returns -1", WM_CREATE, -1, 1}}) {
        messageLog().clear();
        HWND seen = nullptr;
        WindowSetup setup;
        setup.handler = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            seen = window;
            if (message == c.refusedMessage) {
                return c.refusal;
            }
            return std::nullopt;
        };
        EXPECT_EQ(createTestWindow(setup), nullptr) << c.what;
        ASSERT_NE(seen, nullptr);
        EXPECT_FALSE(IsWindow(seen)) << c.what;
        auto messages = messageLog().messages(seen, {WM_CREATE, WM_SIZE, WM_NCDESTROY});
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), WM_NCDESTROY) << c.what;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_SIZE), 0) << c.what;
        EXPECT_EQ(messageLog().entriesOf(seen, WM_DESTROY).size(), c.destroyMessages) << c.what;
    }
    EXPECT_NE(UnregisterClassW("MorviTestWindow", nullptr), 0) << "no window of the class may remain";
}

TEST_F(Win32Window, DestructionOrderCoversOwnedWindowsAndChildren) {
    WindowSetup ownerSetup;
    HWND owner = createTestWindow(ownerSetup);
    WindowSetup childSetup;
    childSetup.style = WS_CHILD | WS_VISIBLE;
    childSetup.parent = owner;
    childSetup.rect = RECT{0, 0, 50, 50};
    HWND child = createTestWindow(childSetup);
    HWND grandchild = nullptr;
    {
        WindowSetup setup = childSetup;
        setup.parent = child;
        grandchild = createTestWindow(setup);
    }
    WindowSetup popupSetup;
    popupSetup.style = WS_POPUP;
    popupSetup.parent = owner;  // a top-level window given a parent is owned by it
    HWND popup = createTestWindow(popupSetup);
    ASSERT_TRUE(owner && child && grandchild && popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(child), owner);
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), owner);
    EXPECT_TRUE(IsChild(owner, grandchild));
    EXPECT_FALSE(IsChild(owner, popup));

    // Another thread may not destroy the window.
    DWORD error = 0;
    BOOL result = 1;
    std::thread([&] {
        result = DestroyWindow(owner);
        error = GetLastError();
    }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);

    messageLog().clear();
    ASSERT_TRUE(DestroyWindow(owner));
    std::vector<std::pair<HWND, UINT>> order;
    for (const test::Logged& entry : messageLog().entries()) {
        if (entry.message == WM_DESTROY || entry.message == WM_NCDESTROY) {
            order.emplace_back(entry.window, entry.message);
        }
    }
    std::vector<std::pair<HWND, UINT>> expected = {
        {popup, WM_DESTROY},      {popup, WM_NCDESTROY},      {owner, WM_DESTROY},   {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND gone : {owner, child, grandchild, popup}) {
        EXPECT_FALSE(IsWindow(gone));
    }
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(DestroyWindow(owner), 0);

    // WM_CLOSE left to the default procedure destroys the window.
    HWND closing = createTestWindow(WindowSetup{});
    SendMessageW(closing, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(closing));
}

TEST_F(Win32Window, WindowLongsAndExtraBytes) {
    WNDCLASSEXW description;
    description.lpfnWndProc = plainProcedure;
    description.lpszClassName = "MorviExtraBytes";
    description.cbWndExtra = 16;
    ASSERT_NE(RegisterClassExW(&description), 0);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, "MorviExtraBytes", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetLastError(), 0u) << "a previous value of 0 is not an error";
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, 99), 1234);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 99);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), WS_POPUP);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
    SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), WS_POPUP | WS_CLIPCHILDREN)
        << "visibility changes only by showing";

    EXPECT_EQ(SetWindowLongPtrW(window, 8, 0x1122334455667788), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, 8), 0x1122334455667788);
    for (int index : {9, 16, 100000, -100, -5}) {
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtrW(window, index), 0) << index;
        EXPECT_EQ(SetWindowLongPtrW(window, index, 7), 0) << index;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX_VALUE) << index;
    }
    DestroyWindow(window);
}

TEST_F(Win32Window, ZOrderKeepsOwnedWindowsAboveOwnersAndTopmostOnTop) {
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    HWND a = createTestWindow(setup);
    HWND b = createTestWindow(setup);
    WindowSetup ownedSetup = setup;
    ownedSetup.parent = a;
    HWND ownedByA = createTestWindow(ownedSetup);
    EXPECT_EQ(GetWindow(ownedByA, GW_HWNDNEXT), b) << "newest shown window is on top";

    // Bringing b up and then a: a's owned window comes up with it.
    SetForegroundWindow(b);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), b);
    SetForegroundWindow(a);
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), ownedByA);
    EXPECT_EQ(GetWindow(ownedByA, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), ownedByA);

    HWND topmost = createTestWindow(setup);
    SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongPtrW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetForegroundWindow(b);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), topmost) << "an ordinary window cannot rise above a topmost one";
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), b);

    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(topmost, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), topmost);
    SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b) << "insert-after places the window right below";
}

TEST_F(Win32Window, ShowStatesPlacementAndSystemCommands) {
    WindowSetup setup;
    setup.rect = RECT{50, 60, 350, 260};
    HWND window = createTestWindow(setup);
    ShowWindow(window, SW_SHOWNORMAL);
    RECT work{0, 0, 1920, 1040};

    struct Step {
        const char* what;
        int command;
        bool zoomed;
        bool iconic;
        RECT rect;
        WPARAM sizeKind;
    };
    const Step steps[] = {
        {"maximise", SW_SHOWMAXIMIZED, true, false, work, SIZE_MAXIMIZED},
        {"minimise from maximised", SW_MINIMIZE, false, true, RECT{-32000, -32000, -31840, -31972}, SIZE_MINIMIZED},
        {"restore goes back to maximised", SW_RESTORE, true, false, work, SIZE_MAXIMIZED},
        {"normal", SW_SHOWNORMAL, false, false, RECT{50, 60, 350, 260}, SIZE_RESTORED},
    };
    for (const Step& step : steps) {
        messageLog().clear();
        ShowWindow(window, step.command);
        EXPECT_EQ(IsZoomed(window) != 0, step.zoomed) << step.what;
        EXPECT_EQ(IsIconic(window) != 0, step.iconic) << step.what;
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_TRUE(EqualRect(&rect, &step.rect))
            << step.what << " " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
        auto sizes = messageLog().entriesOf(window, WM_SIZE);
        ASSERT_FALSE(sizes.empty()) << step.what;
        EXPECT_EQ(sizes.back().wParam, step.sizeKind) << step.what;
        WINDOWPLACEMENT placement;
        ASSERT_TRUE(GetWindowPlacement(window, &placement));
        EXPECT_EQ(placement.rcNormalPosition.left, 50) << step.what;
        EXPECT_EQ(placement.rcNormalPosition.bottom, 260) << step.what;
    }

    // The system menu commands, left to the default procedure.
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window));
    PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE | 0x2, 0);  // low bits belong to the system
    test::pumpAll();
    EXPECT_FALSE(IsIconic(window));

    // A placement taken while minimised restores the same way elsewhere.
    ShowWindow(window, SW_MAXIMIZE);
    ShowWindow(window, SW_MINIMIZE);
    WINDOWPLACEMENT saved;
    GetWindowPlacement(window, &saved);
    EXPECT_EQ(saved.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_EQ(saved.flags & WPF_RESTORETOMAXIMIZED, WPF_RESTORETOMAXIMIZED);
    HWND other = createTestWindow(WindowSetup{});
    saved.showCmd = SW_SHOWNORMAL;
    saved.rcNormalPosition = RECT{10, 20, 110, 220};
    ASSERT_TRUE(SetWindowPlacement(other, &saved));
    RECT rect;
    GetWindowRect(other, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 220);
    EXPECT_TRUE(IsWindowVisible(other));
    saved.length = 3;
    EXPECT_FALSE(SetWindowPlacement(other, &saved));
}

TEST_F(Win32Window, CoordinatesOfChildrenAndRectangles) {
    WindowSetup parentSetup;
    parentSetup.style = WS_POPUP | WS_VISIBLE;
    parentSetup.rect = RECT{100, 200, 500, 600};
    HWND parent = createTestWindow(parentSetup);
    WindowSetup childSetup;
    childSetup.style = WS_CHILD | WS_VISIBLE;
    childSetup.parent = parent;
    childSetup.rect = RECT{10, 20, 60, 90};
    HWND child = createTestWindow(childSetup);

    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.top, 220);
    GetClientRect(child, &rect);
    EXPECT_EQ(rect.right, 50);
    EXPECT_EQ(rect.bottom, 70);
    POINT point{5, 6};
    ClientToScreen(child, &point);
    EXPECT_EQ(point.x, 115);
    EXPECT_EQ(point.y, 226);
    ScreenToClient(parent, &point);
    EXPECT_EQ(point.x, 15);
    EXPECT_EQ(point.y, 26);
    POINT points[2] = {{0, 0}, {1, 1}};
    MapWindowPoints(child, parent, points, 2);
    EXPECT_EQ(points[1].x, 11);
    EXPECT_EQ(points[1].y, 21);
    EXPECT_FALSE(ScreenToClient(reinterpret_cast<HWND>(0x12345), &point));
}

TEST_F(Win32Window, FindEnumerateAndText) {
    WindowSetup setup;
    setup.title = "Main";
    setup.style = WS_POPUP;
    HWND first = createTestWindow(setup);
    setup.className = "MorviTestPlain";
    setup.title = "Other";
    HWND second = createTestWindow(setup);

    EXPECT_EQ(FindWindowW("morvitestwindow", nullptr), first);
    EXPECT_EQ(FindWindowW(nullptr, "Other"), second);
    EXPECT_EQ(FindWindowW("MorviTestPlain", "Main"), nullptr);
    EXPECT_EQ(FindWindowW("NoSuchClass", nullptr), nullptr);

    std::vector<HWND> seen;
    auto collect = [](HWND window, LPARAM context) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        return 1;
    };
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    auto stopAtFirst = [](HWND window, LPARAM context) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        return 0;
    };
    EXPECT_EQ(EnumWindows(stopAtFirst, reinterpret_cast<LPARAM>(&seen)), 0);
    EXPECT_EQ(seen.size(), 1u);

    // Text is UTF-8; a short buffer never cuts a character in two.
    ASSERT_TRUE(SetWindowTextW(first, "Zoë 3D"));
    EXPECT_EQ(GetWindowTextLengthW(first), 7);
    char buffer[8];
    EXPECT_EQ(GetWindowTextW(first, buffer, 8), 7);
    EXPECT_STREQ(buffer, "Zoë 3D");
    char shortBuffer[4];
    EXPECT_EQ(GetWindowTextW(first, shortBuffer, 4), 2);
    EXPECT_STREQ(shortBuffer, "Zo");
    char name[64];
    EXPECT_EQ(GetClassNameW(second, name, 64), 14);
    EXPECT_STREQ(name, "MorviTestPlain");
}

TEST_F(Win32Window, GeometryQueriesRefuseUnknownWindowsAndMissingOutputs) {
    HWND window = createTestWindow(WindowSetup{});
    HWND gone = createTestWindow(WindowSetup{});
    DestroyWindow(gone);
    RECT rect{};
    POINT point{};
    WINDOWPLACEMENT placement;
    struct Query {
        const char* name;
        std::function<BOOL(HWND, bool)> call;  // the flag passes a missing output
    };
    const Query queries[] = {
        {"GetWindowRect", [&](HWND h, bool none) { return GetWindowRect(h, none ? nullptr : &rect); }},
        {"GetClientRect", [&](HWND h, bool none) { return GetClientRect(h, none ? nullptr : &rect); }},
        {"ScreenToClient", [&](HWND h, bool none) { return ScreenToClient(h, none ? nullptr : &point); }},
        {"ClientToScreen", [&](HWND h, bool none) { return ClientToScreen(h, none ? nullptr : &point); }},
        {"GetWindowPlacement", [&](HWND h, bool none) { return GetWindowPlacement(h, none ? nullptr : &placement); }},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        for (HWND unknown : {gone, static_cast<HWND>(nullptr)}) {
            SetLastError(0);
            EXPECT_EQ(query.call(unknown, false), 0);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        }
        SetLastError(0);
        EXPECT_EQ(query.call(gone, true), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << "the handle is checked first";
        SetLastError(0);
        EXPECT_EQ(query.call(window, true), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(query.call(window, false), 1);
    }
}

}  // namespace
}  // namespace morvi::win32
