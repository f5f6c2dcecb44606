// Input routing: hit testing, capture, leave tracking, double clicks,
// activation and focus, the keyboard, pens, dropped files, monitors and DPI.

#include <gtest/gtest.h>

#include "platform/win32/drop_files.h"
#include "platform/win32/monitor.h"
#include "tests/window_system/win32/window_test_support.h"

namespace morvi::win32 {
namespace {

using test::createTestWindow;
using test::messageLog;
using test::WindowSetup;

class Win32Input : public ::testing::Test {
protected:
    void SetUp() override { test::startHeadless(); }
    void TearDown() override { test::finishHeadless(); }
};

WindowSetup popupAt(RECT rect) {
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    setup.rect = rect;
    return setup;
}

void click(int x, int y, MouseButton button = MouseButton::Left) {
    injectMouseMove(x, y);
    injectMouseButton(button, true);
    injectMouseButton(button, false);
}

TEST_F(Win32Input, MouseGoesToTheWindowUnderTheCursorInClientCoordinates) {
    HWND back = createTestWindow(popupAt(RECT{0, 0, 300, 300}));
    WindowSetup childSetup;
    childSetup.style = WS_CHILD | WS_VISIBLE;
    childSetup.parent = back;
    childSetup.rect = RECT{100, 100, 200, 200};
    HWND child = createTestWindow(childSetup);
    test::pumpAll();
    messageLog().clear();

    injectKey(VK_SHIFT, true);
    injectMouseMove(150, 160);
    injectMouseButton(MouseButton::Left, true);
    test::pumpAll();
    auto moves = messageLog().entriesOf(child, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 60);
    EXPECT_EQ(moves[0].wParam, MK_SHIFT);
    auto downs = messageLog().entriesOf(child, WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, MK_SHIFT | MK_LBUTTON);
    // The cursor is set before each mouse message, the class cursor in the client area.
    EXPECT_EQ(messageLog().messages(child, {WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN}),
              (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN}));
    EXPECT_EQ(systemCursorId(GetCursor()), 32512);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 150);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), child);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), back);
    EXPECT_EQ(WindowFromPoint(POINT{500, 500}), nullptr);
    EXPECT_EQ(ChildWindowFromPoint(back, POINT{150, 150}), child);

    // The wheel goes to the window under the cursor, in screen coordinates;
    // a child leaving it to the default procedure passes it to its parent.
    messageLog().clear();
    injectMouseWheel(-240);
    injectMouseWheel(120, /*horizontal=*/true);
    test::pumpAll();
    auto wheels = messageLog().entriesOf(child, WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wParam), MK_SHIFT | MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 150);
    EXPECT_EQ(messageLog().entriesOf(back, WM_MOUSEWHEEL).size(), 1u);
    EXPECT_EQ(messageLog().entriesOf(back, WM_MOUSEHWHEEL).size(), 1u);
    injectMouseButton(MouseButton::Left, false);
    injectKey(VK_SHIFT, false);

    // Moves are coalesced: only the last position of a run is delivered.
    messageLog().clear();
    for (int x = 10; x < 20; ++x) {
        injectMouseMove(x, 10);
    }
    test::pumpAll();
    auto coalesced = messageLog().entriesOf(back, WM_MOUSEMOVE);
    ASSERT_EQ(coalesced.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(coalesced[0].lParam), 19);
}

TEST_F(Win32Input, CaptureTakesTheMouseUntilReleased) {
    HWND a = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    HWND b = createTestWindow(popupAt(RECT{200, 0, 300, 100}));
    test::pumpAll();
    messageLog().clear();

    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    injectMouseMove(250, 50);
    injectMouseButton(MouseButton::Left, true);
    injectMouseButton(MouseButton::Left, false);
    test::pumpAll();
    auto moves = messageLog().entriesOf(a, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 250) << "captured input is in the capturing window's coordinates";
    EXPECT_EQ(messageLog().entriesOf(a, WM_LBUTTONUP).size(), 1u);
    EXPECT_TRUE(messageLog().messages(b, {WM_MOUSEMOVE, WM_LBUTTONDOWN}).empty());

    EXPECT_EQ(SetCapture(b), a);
    auto changed = messageLog().entriesOf(a, WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(b));
    ReleaseCapture();
    EXPECT_EQ(messageLog().entriesOf(b, WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    SetCapture(b);
    SetFocus(b);
    messageLog().clear();
    EnableWindow(b, 0);
    EXPECT_EQ(messageLog().messages(b, {WM_CANCELMODE, WM_CAPTURECHANGED, WM_KILLFOCUS, WM_ENABLE}),
              (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED, WM_KILLFOCUS, WM_ENABLE}))
        << "disabling ends the mouse mode and takes the focus away";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{250, 50}), nullptr) << "disabled windows take no mouse input";

    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window loses capture";
}

TEST_F(Win32Input, HitTestsPassThroughTransparentWindows) {
    HWND below = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    WindowSetup overlaySetup = popupAt(RECT{0, 0, 100, 100});
    overlaySetup.handler = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NCHITTEST) {
            return GET_X_LPARAM(lParam) < 50 ? HTTRANSPARENT : HTCLIENT;
        }
        return std::nullopt;
    };
    HWND overlay = createTestWindow(overlaySetup);
    WindowSetup clickThrough = popupAt(RECT{0, 0, 100, 100});
    clickThrough.exStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    HWND ghost = createTestWindow(clickThrough);
    SetLayeredWindowAttributes(ghost, 0, 200, LWA_ALPHA);
    test::pumpAll();
    messageLog().clear();

    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), below);
    EXPECT_EQ(WindowFromPoint(POINT{70, 20}), overlay);
    click(20, 20);
    click(70, 70);
    test::pumpAll();
    EXPECT_EQ(messageLog().entriesOf(below, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(messageLog().entriesOf(overlay, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(messageLog().entriesOf(ghost, WM_NCHITTEST).empty()) << "never asked";
}

TEST_F(Win32Input, LeaveTrackingPostsOneMouseLeave) {
    HWND a = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    HWND b = createTestWindow(popupAt(RECT{200, 0, 300, 100}));
    test::pumpAll();
    injectMouseMove(50, 50);
    test::pumpAll();
    messageLog().clear();

    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = a;
    ASSERT_TRUE(TrackMouseEvent(&track));
    TRACKMOUSEEVENT query;
    query.dwFlags = TME_QUERY;
    TrackMouseEvent(&query);
    EXPECT_EQ(query.hwndTrack, a);
    injectMouseMove(60, 50);
    test::pumpAll();
    EXPECT_TRUE(messageLog().entriesOf(a, WM_MOUSELEAVE).empty()) << "still inside";
    injectMouseMove(250, 50);
    injectMouseMove(260, 50);
    test::pumpAll();
    EXPECT_EQ(messageLog().entriesOf(a, WM_MOUSELEAVE).size(), 1u);
    injectMouseMove(50, 50);
    injectMouseMove(250, 50);
    test::pumpAll();
    EXPECT_EQ(messageLog().entriesOf(a, WM_MOUSELEAVE).size(), 1u) << "tracking ends with its leave";

    // Asking while the mouse is elsewhere gets the leave at once; cancelling stops it.
    track.hwndTrack = a;
    TrackMouseEvent(&track);
    test::pumpAll();
    EXPECT_EQ(messageLog().entriesOf(a, WM_MOUSELEAVE).size(), 2u);
    track.hwndTrack = b;
    TrackMouseEvent(&track);
    track.dwFlags = TME_LEAVE | TME_CANCEL;
    TrackMouseEvent(&track);
    injectMouseMove(50, 50);
    test::pumpAll();
    EXPECT_TRUE(messageLog().entriesOf(b, WM_MOUSELEAVE).empty());
    track.cbSize = 3;
    EXPECT_FALSE(TrackMouseEvent(&track));
}

TEST_F(Win32Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
    struct Case {
        const char* what;
        const char* className;
        std::uint64_t gapMs;
        int dx;
        UINT second;
        UINT third;  // the third click follows the second at once
    };
    const Case cases[] = {
        {"quick second click", "MorviTestWindow", 200, 0, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN},
        {"at the time limit", "MorviTestWindow", 500, 0, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN},
        {"too slow", "MorviTestWindow", 501, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
        {"moved too far", "MorviTestWindow", 100, 3, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
        {"class without CS_DBLCLKS", "MorviTestPlain", 100, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        test::startHeadless();
        WindowSetup setup = popupAt(RECT{0, 0, 100, 100});
        setup.className = c.className;
        HWND window = createTestWindow(setup);
        test::pumpAll();
        messageLog().clear();
        click(10, 10);
        headless::advanceClock(c.gapMs);
        click(10 + c.dx, 10);
        click(10 + c.dx, 10);  // a third click starts over
        test::pumpAll();
        EXPECT_EQ(messageLog().messages(window, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
                  (std::vector<UINT>{WM_LBUTTONDOWN, c.second, c.third}))
            << c.what;
        test::finishHeadless();
    }
}

TEST_F(Win32Input, ClickActivationFollowsTheMouseActivateAnswer) {
    struct Case {
        const char* what;
        DWORD exStyle;
        LRESULT answer;  // 0: leave it to the default procedure
        bool activated;
        bool clickDelivered;
    };
    const Case cases[] = {
        {"default", 0, 0, true, true},
        {"MA_NOACTIVATE", 0, MA_NOACTIVATE, false, true},
        {"MA_ACTIVATEANDEAT", 0, MA_ACTIVATEANDEAT, true, false},
        {"MA_NOACTIVATEANDEAT", 0, MA_NOACTIVATEANDEAT, false, false},
        {"WS_EX_NOACTIVATE", WS_EX_NOACTIVATE, 0, false, true},
    };
    for (const Case& c : cases) {
        test::startHeadless();
        HWND other = createTestWindow(popupAt(RECT{300, 0, 400, 100}));
        WindowSetup setup = popupAt(RECT{0, 0, 100, 100});
        setup.style = WS_POPUP;
        setup.exStyle = c.exStyle;
        LRESULT answer = c.answer;
        setup.handler = [answer](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_MOUSEACTIVATE && answer != 0) {
                return answer;
            }
            return std::nullopt;
        };
        HWND window = createTestWindow(setup);
        ShowWindow(window, SW_SHOWNA);
        SetForegroundWindow(other);
        test::pumpAll();
        messageLog().clear();
        click(10, 10);
        test::pumpAll();
        EXPECT_EQ(GetActiveWindow() == window, c.activated) << c.what;
        EXPECT_EQ(messageLog().entriesOf(window, WM_LBUTTONDOWN).size(), c.clickDelivered ? 1u : 0u) << c.what;
        EXPECT_EQ(messageLog().entriesOf(window, WM_MOUSEACTIVATE).size(), 1u) << c.what;
        if (c.activated) {
            auto activations = messageLog().entriesOf(window, WM_ACTIVATE);
            ASSERT_EQ(activations.size(), 1u) << c.what;
            EXPECT_EQ(LOWORD(activations[0].wParam), WA_CLICKACTIVE) << c.what;
            EXPECT_EQ(activations[0].lParam, reinterpret_cast<LPARAM>(other)) << c.what;
            EXPECT_EQ(GetFocus(), window) << c.what;
        }
        test::finishHeadless();
    }
}

TEST_F(Win32Input, FocusMovesWithKillAndSetFocusMessages) {
    HWND top = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    WindowSetup childSetup;
    childSetup.style = WS_CHILD | WS_VISIBLE;
    childSetup.parent = top;
    HWND first = createTestWindow(childSetup);
    HWND second = createTestWindow(childSetup);
    HWND otherTop = createTestWindow(popupAt(RECT{200, 0, 300, 100}));
    EXPECT_EQ(GetActiveWindow(), otherTop);
    messageLog().clear();

    // Focusing a child of an inactive window activates that window first.
    SetFocus(first);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(messageLog().entriesOf(otherTop, WM_ACTIVATE).at(0).wParam & 0xFFFF, WA_INACTIVE);
    messageLog().clear();
    EXPECT_EQ(SetFocus(second), first);
    auto entries = messageLog().entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].window, first);
    EXPECT_EQ(entries[0].message, WM_KILLFOCUS);
    EXPECT_EQ(entries[0].wParam, reinterpret_cast<WPARAM>(second));
    EXPECT_EQ(entries[1].window, second);
    EXPECT_EQ(entries[1].message, WM_SETFOCUS);
    EXPECT_EQ(entries[1].wParam, reinterpret_cast<WPARAM>(first));

    messageLog().clear();
    DestroyWindow(second);
    EXPECT_EQ(messageLog().entriesOf(second, WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x99990)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // Destroying the active window hands activation to another window.
    DestroyWindow(top);
    EXPECT_EQ(GetActiveWindow(), otherTop);
}

TEST_F(Win32Input, KeysTranslateToCharactersWithTheirModifiers) {
    HWND window = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    test::pumpAll();
    ASSERT_EQ(GetFocus(), window);
    struct Case {
        const char* what;
        std::vector<int> held;
        int key;
        UINT keyMessage;
        UINT charMessage;  // 0: no character
        WPARAM character;
    };
    const Case cases[] = {
        {"letter", {}, 'A', WM_KEYDOWN, WM_CHAR, 'a'},
        {"shifted letter", {VK_SHIFT}, 'A', WM_KEYDOWN, WM_CHAR, 'A'},
        {"right shift", {VK_RSHIFT}, 'B', WM_KEYDOWN, WM_CHAR, 'B'},
        {"control letter", {VK_CONTROL}, 'C', WM_KEYDOWN, WM_CHAR, 3},
        {"shifted digit", {VK_SHIFT}, '1', WM_KEYDOWN, WM_CHAR, '!'},
        {"enter", {}, VK_RETURN, WM_KEYDOWN, WM_CHAR, '\r'},
        {"shifted slash", {VK_SHIFT}, VK_OEM_2, WM_KEYDOWN, WM_CHAR, '?'},
        {"arrow", {}, VK_LEFT, WM_KEYDOWN, 0, 0},
        {"alt letter", {VK_MENU}, 'F', WM_SYSKEYDOWN, WM_SYSCHAR, 'f'},
        {"F10", {}, VK_F10, WM_SYSKEYDOWN, 0, 0},
        {"ctrl alt makes nothing", {VK_CONTROL, VK_MENU}, 'Q', WM_KEYDOWN, 0, 0},
    };
    for (const Case& c : cases) {
        for (int key : c.held) {
            injectKey(key, true);
        }
        injectKey(c.key, true);
        injectKey(c.key, false);
        for (int key : c.held) {
            injectKey(key, false);
        }
        std::vector<MSG> messages;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            messages.push_back(msg);
            TranslateMessage(&msg);
        }
        auto it = std::find_if(messages.begin(), messages.end(), [&](const MSG& m) {
            return m.wParam == static_cast<WPARAM>(c.key) && (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
        });
        ASSERT_NE(it, messages.end()) << c.what;
        EXPECT_EQ(it->message, c.keyMessage) << c.what;
        auto character = std::find_if(messages.begin(), messages.end(),
                                      [](const MSG& m) { return m.message == WM_CHAR || m.message == WM_SYSCHAR; });
        if (c.charMessage == 0) {
            EXPECT_EQ(character, messages.end()) << c.what;
        } else {
            ASSERT_NE(character, messages.end()) << c.what;
            EXPECT_EQ(character->message, c.charMessage) << c.what;
            EXPECT_EQ(character->wParam, c.character) << c.what;
            EXPECT_EQ(character - it, 1) << c.what << ": the character comes right after its key";
        }
    }

    // Caps Lock toggles; the key-message bits carry the previous state and Alt.
    injectKey(VK_CAPITAL, true);
    injectKey(VK_CAPITAL, false);
    injectKey('D', true);
    injectKey('D', true);  // auto-repeat
    injectKey(VK_MENU, true);
    injectKey('D', false);
    injectKey(VK_MENU, false);
    std::vector<MSG> messages;
    MSG msg;
    EXPECT_EQ(GetKeyState('D'), 0) << "nothing retrieved yet";
    EXPECT_LT(GetAsyncKeyState(VK_CAPITAL) | 0, 1) << "caps key is up again";
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == 'D' && messages.empty()) {
            EXPECT_LT(GetKeyState('D'), 0) << "down as of the retrieved message";
            EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "toggled on";
        }
        messages.push_back(msg);
        TranslateMessage(&msg);
    }
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const MSG& m : messages) {
        seen.emplace_back(m.message, m.wParam);
    }
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_CAPITAL}, {WM_KEYUP, VK_CAPITAL}, {WM_KEYDOWN, 'D'},
        {WM_CHAR, 'D'},           {WM_KEYDOWN, 'D'},      {WM_CHAR, 'D'},
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, 'D'},     {WM_SYSKEYUP, VK_MENU}};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(messages.size(), expected.size());
    EXPECT_EQ(messages[2].lParam & (1 << 30), 0) << "first press: was up";
    EXPECT_NE(messages[4].lParam & (1 << 30), 0) << "repeat: was down";
    EXPECT_NE(messages[7].lParam & (1 << 29), 0) << "released with Alt held";
    EXPECT_NE(static_cast<DWORD>(messages[7].lParam) & 0x80000000u, 0u) << "a release";
    EXPECT_EQ((messages[2].lParam >> 16) & 0xFF, 0x20) << "scan code of D";
    char name[32];
    EXPECT_EQ(GetKeyNameTextW(static_cast<LONG>(messages[0].lParam), name, 32), 9);
    EXPECT_STREQ(name, "Caps Lock");
    EXPECT_EQ(GetKeyNameTextW(0x01490001, name, 32), 7) << "extended scan code 0x49";
    EXPECT_STREQ(name, "Page Up");
    EXPECT_EQ(GetKeyNameTextW(0x00FF0001, name, 32), 0);
    EXPECT_EQ(MapVirtualKeyW('Z', MAPVK_VK_TO_CHAR), static_cast<UINT>('Z'));
    EXPECT_EQ(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC), 1u);
}

TEST_F(Win32Input, TextInputBringsItsOwnCharacters) {
    HWND window = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    test::pumpAll();
    injectKey('E', true, /*producesCharacters=*/false);
    // "é", a character outside the basic plane, and a stray continuation byte.
    injectCharacters("\xC3\xA9\xF0\x9F\x98\x80\x80");
    test::pumpAll();
    auto chars = messageLog().entriesOf(window, WM_CHAR);
    std::vector<WPARAM> units;
    for (const auto& entry : chars) {
        units.push_back(entry.wParam);
    }
    EXPECT_EQ(units, (std::vector<WPARAM>{0xE9, 0xD83D, 0xDE00, 0xFFFD})) << "no 'e' from the key itself";
}

TEST_F(Win32Input, PenInputArrivesAsPointerMessagesAndPromotesToMouse) {
    HWND window = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    test::pumpAll();
    messageLog().clear();
    PenSample pen;
    pen.pointerId = 7;
    pen.point = POINT{30, 40};
    injectPen(pen);
    pen.inContact = true;
    injectPen(pen);
    POINTER_INFO info;
    ASSERT_TRUE(GetPointerInfo(7, &info));
    EXPECT_EQ(info.pointerType, PT_PEN);
    EXPECT_EQ(info.pointerFlags & (POINTER_FLAG_INCONTACT | POINTER_FLAG_DOWN),
              POINTER_FLAG_INCONTACT | POINTER_FLAG_DOWN);
    EXPECT_EQ(info.hwndTarget, window);
    POINTER_INPUT_TYPE type = 0;
    EXPECT_TRUE(GetPointerType(7, &type));
    EXPECT_EQ(type, PT_PEN);
    pen.point = POINT{150, 40};  // leaves the window while in contact
    injectPen(pen);
    pen.inContact = false;
    injectPen(pen);
    pen.inRange = false;
    injectPen(pen);
    test::pumpAll();
    EXPECT_EQ(messageLog().messages(window,
                                    {WM_POINTERENTER, WM_POINTERUPDATE, WM_POINTERDOWN, WM_POINTERUP, WM_POINTERLEAVE}),
              (std::vector<UINT>{WM_POINTERENTER, WM_POINTERUPDATE, WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP,
                                 WM_POINTERLEAVE}))
        << "the contact keeps the pen with its window even outside it";
    auto down = messageLog().entriesOf(window, WM_POINTERDOWN).at(0);
    EXPECT_EQ(GET_POINTERID_WPARAM(down.wParam), 7);
    EXPECT_NE(HIWORD(down.wParam) & POINTER_FLAG_INCONTACT, 0);
    // Left to the default procedure, the pen also clicks like a mouse.
    EXPECT_EQ(messageLog().entriesOf(window, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_FALSE(GetPointerInfo(7, &info)) << "out of range: gone";
    EXPECT_FALSE(GetPointerInfo(99, &info));
}

TEST_F(Win32Input, DroppedFilesReachTheAcceptingWindow) {
    HWND top = createTestWindow(popupAt(RECT{0, 0, 200, 200}));
    WindowSetup childSetup;
    childSetup.style = WS_CHILD | WS_VISIBLE;
    childSetup.parent = top;
    childSetup.rect = RECT{50, 50, 100, 100};
    createTestWindow(childSetup);
    HWND refusing = createTestWindow(popupAt(RECT{300, 0, 400, 100}));
    DragAcceptFiles(top, 1);
    test::pumpAll();

    EXPECT_FALSE(injectDroppedFiles(POINT{350, 50}, {"/tmp/a.mvc"}));
    EXPECT_FALSE(injectDroppedFiles(POINT{60, 60}, {}));
    ASSERT_TRUE(injectDroppedFiles(POINT{60, 70}, {"/tmp/a.mvc", "/home/zoë/b.step"}));
    test::pumpAll();
    auto drops = messageLog().entriesOf(top, WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u) << "the child passes the drop to its accepting parent";
    EXPECT_TRUE(messageLog().entriesOf(refusing, WM_DROPFILES).empty());
    auto drop = reinterpret_cast<HDROP>(drops[0].wParam);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 17u) << "bytes of UTF-8";
    char buffer[64];
    EXPECT_EQ(DragQueryFileW(drop, 1, buffer, 64), 17u);
    EXPECT_STREQ(buffer, "/home/zoë/b.step");
    char shortBuffer[10];
    EXPECT_EQ(DragQueryFileW(drop, 1, shortBuffer, 10), 8u) << "cut before the two-byte character";
    EXPECT_STREQ(shortBuffer, "/home/zo");
    EXPECT_EQ(DragQueryFileW(drop, 2, buffer, 64), 0u);
    POINT point;
    ASSERT_TRUE(DragQueryPoint(drop, &point));
    EXPECT_EQ(point.x, 60);
    EXPECT_EQ(point.y, 70);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(Win32Input, MonitorsAndPerMonitorDpi) {
    headless::Options options;
    options.monitors = {
        headless::MonitorLayout{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96},
        headless::MonitorLayout{RECT{1920, 0, 3840, 1080}, RECT{1920, 40, 3840, 1080}, 144},
    };
    test::startHeadless(options);
    HWND window = createTestWindow(popupAt(RECT{100, 100, 300, 200}));
    EXPECT_EQ(GetDpiForWindow(window), 96u) << "unaware process";
    ASSERT_TRUE(SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    EXPECT_FALSE(SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    messageLog().clear();
    SetWindowPos(window, nullptr, 2000, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(GetDpiForWindow(window), 144u);
    auto changes = messageLog().entriesOf(window, WM_DPICHANGED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(LOWORD(changes[0].wParam), 144);
    EXPECT_EQ(GetSystemMetricsForDpi(SM_CXSMICON, 144), 24);

    HMONITOR second = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(second, &info));
    EXPECT_EQ(info.rcWork.top, 40);
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(MonitorFromPoint(POINT{-500, 5}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 5}, MONITOR_DEFAULTTONEAREST), second);
    info.cbSize = 1;
    EXPECT_FALSE(GetMonitorInfoW(second, &info));
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(0x1), &info));
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3840);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);

    // Maximised, the window fills the work area of its own monitor.
    ShowWindow(window, SW_SHOWMAXIMIZED);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_TRUE(EqualRect(&rect, &options.monitors[1].work));

    messageLog().clear();
    headless::setMonitorDpi(1, 192);
    ASSERT_EQ(messageLog().entriesOf(window, WM_DPICHANGED).size(), 1u);
    EXPECT_EQ(GetDpiForWindow(window), 192u);
    EXPECT_EQ(MulDiv(10, 3, 2), 15);
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST_F(Win32Input, HostileArgumentsAreRefusedWithoutHarm) {
    HWND window = createTestWindow(popupAt(RECT{0, 0, 100, 100}));
    test::pumpAll();
    messageLog().clear();
    for (int key : {0, -1, 255, 256, 100000}) {
        injectKey(key, true);
        EXPECT_EQ(GetKeyState(key), 0) << key;
        EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
    }
    PenSample mouseAsPen;
    mouseAsPen.pointerId = 1;  // the mouse's own pointer number
    injectPen(mouseAsPen);
    injectCharacters(std::string_view("\xFF\xC0\x80\xED\xA0\x80", 6));  // invalid, overlong, surrogate
    test::pumpAll();
    std::vector<WPARAM> units;
    for (const auto& entry : messageLog().entriesOf(window, WM_CHAR)) {
        units.push_back(entry.wParam);
    }
    EXPECT_EQ(units, std::vector<WPARAM>(6, 0xFFFD));
    EXPECT_TRUE(messageLog().entriesOf(window, WM_KEYDOWN).empty());
    EXPECT_TRUE(messageLog().entriesOf(window, WM_POINTERDOWN).empty());

    char buffer[8] = "x";
    EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(0x1234), 0, buffer, 8), 0u);
    EXPECT_EQ(GetKeyNameTextW(0, nullptr, 10), 0);
    EXPECT_EQ(GetWindowTextW(window, nullptr, 10), 0);
    EXPECT_TRUE(SetWindowTextW(window, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(window), 0);
    EXPECT_EQ(LoadCursorW(nullptr, "not a resource number"), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_FALSE(GetCursorPos(nullptr));
    EXPECT_EQ(TranslateMessage(nullptr), 0);
    EXPECT_EQ(DispatchMessageW(nullptr), 0);
    MSG foreign{reinterpret_cast<HWND>(0x7777770), WM_APP, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessageW(&foreign), 0);

    // A window of absurd size neither allocates nor breaks composition.
    WindowSetup huge = popupAt(RECT{0, 0, 2000000000, 2000000000});
    huge.handler = [](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            BeginPaint(w, &paint);
            EndPaint(w, &paint);
            return 0;
        }
        return std::nullopt;
    };
    HWND big = createTestWindow(huge);
    ASSERT_NE(big, nullptr);
    test::pumpAll();
    EXPECT_EQ(headless::screenshot().pixel(10, 10) >> 24, 0xFFu);
}

}  // namespace
}  // namespace morvi::win32
