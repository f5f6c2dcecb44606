// Painting (invalid regions, WM_PAINT synthesis, DCs over window surfaces)
// and composition of the screen (z-order, children, layered pop-ups,
// cloaking).

#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/win32/composition.h"
#include "platform/win32/dwm.h"
#include "tests/window_system/win32/window_test_support.h"

namespace morvi::win32 {
namespace {

using test::createTestWindow;
using test::messageLog;
using test::WindowSetup;

class Win32Paint : public ::testing::Test {
protected:
    void SetUp() override { test::startHeadless(); }
    void TearDown() override { test::finishHeadless(); }
};

// Paints the whole client area of a window in one colour whenever asked.
test::Handler paintsIn(COLORREF colour, std::vector<RECT>* paintedAreas = nullptr) {
    return [=](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) {
            return std::nullopt;
        }
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (paintedAreas) {
            paintedAreas->push_back(paint.rcPaint);
        }
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    };
}

std::uint32_t rgbOf(std::uint32_t argb) { return argb & 0x00FFFFFFu; }

TEST_F(Win32Paint, InvalidRegionsBecomeOneWmPaintWhenTheQueueIsIdle) {
    std::vector<RECT> painted;
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    setup.handler = paintsIn(RGB(0, 0, 255), &painted);
    HWND window = createTestWindow(setup);
    test::pumpAll();
    painted.clear();

    RECT first{10, 10, 20, 20};
    RECT second{50, 40, 60, 45};
    InvalidateRect(window, &first, 0);
    InvalidateRect(window, &second, 0);
    PostMessageW(window, WM_APP, 0, 0);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(window, &update, 0));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 45);

    std::vector<UINT> order;
    for (const MSG& msg : test::pumpAll()) {
        order.push_back(msg.message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_PAINT})) << "posted first, then one paint for both areas";
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].top, 10);
    EXPECT_EQ(painted[0].right, 60);
    EXPECT_EQ(painted[0].bottom, 45);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, 0));

    // Validation takes areas away; hidden windows are not painted.
    InvalidateRect(window, nullptr, 0);
    ValidateRect(window, nullptr);
    EXPECT_TRUE(test::pumpAll().empty());
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, 0);
    EXPECT_TRUE(test::pumpAll().empty());
    EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0x40000), nullptr, 0));
}

TEST_F(Win32Paint, UpdateWindowPaintsAtOnceAndBeginPaintErases) {
    int erases = 0;
    std::vector<RECT> painted;
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    auto paint = paintsIn(RGB(9, 9, 9), &painted);
    setup.handler = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_ERASEBKGND) {
            erases++;
            return 1;
        }
        return paint(window, message, wParam, lParam);
    };
    HWND window = createTestWindow(setup);
    test::pumpAll();
    painted.clear();
    erases = 0;

    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_TRUE(painted.empty()) << "nothing invalid, nothing to paint";
    InvalidateRect(window, nullptr, 1);
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(painted.size(), 1u) << "painted inside UpdateWindow, not through the queue";
    EXPECT_EQ(erases, 1);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));

    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(painted.size(), 2u);
    EXPECT_EQ(erases, 1) << "no erase was asked for";
}

TEST_F(Win32Paint, PaintingIsClippedToTheUpdateRegion) {
    COLORREF colour = RGB(255, 0, 0);
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    setup.rect = RECT{0, 0, 100, 100};
    setup.handler = [&](HWND window, UINT message, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        return paintsIn(colour)(window, message, w, l);
    };
    HWND window = createTestWindow(setup);
    test::pumpAll();
    colour = RGB(0, 255, 0);
    RECT a{0, 0, 10, 10};
    RECT b{90, 90, 100, 100};
    InvalidateRect(window, &a, 0);
    InvalidateRect(window, &b, 0);
    test::pumpAll();
    GdiSurface screen = headless::screenshot();
    EXPECT_EQ(rgbOf(screen.pixel(5, 5)), 0x00FF00u);
    EXPECT_EQ(rgbOf(screen.pixel(95, 95)), 0x00FF00u);
    EXPECT_EQ(rgbOf(screen.pixel(50, 50)), 0xFF0000u) << "between the two areas nothing was repainted";
    EXPECT_EQ(rgbOf(screen.pixel(5, 95)), 0xFF0000u) << "the corner of the bounding box is outside the region";
}

TEST_F(Win32Paint, CompositionFollowsZOrderChildrenAndCloaking) {
    WindowSetup bottom;
    bottom.style = WS_POPUP | WS_VISIBLE;
    bottom.rect = RECT{0, 0, 200, 200};
    bottom.handler = paintsIn(RGB(255, 0, 0));
    HWND red = createTestWindow(bottom);
    WindowSetup top = bottom;
    top.rect = RECT{100, 100, 300, 300};
    top.handler = paintsIn(RGB(0, 0, 255));
    HWND blue = createTestWindow(top);
    WindowSetup childSetup;
    childSetup.style = WS_CHILD | WS_VISIBLE;
    childSetup.parent = red;
    childSetup.rect = RECT{10, 10, 30, 30};
    childSetup.handler = paintsIn(RGB(0, 255, 0));
    createTestWindow(childSetup);
    test::pumpAll();

    GdiSurface screen = headless::screenshot();
    EXPECT_EQ(screen.width(), 1920);
    EXPECT_EQ(rgbOf(screen.pixel(50, 50)), 0xFF0000u);
    EXPECT_EQ(rgbOf(screen.pixel(150, 150)), 0x0000FFu) << "the newer window is on top";
    EXPECT_EQ(rgbOf(screen.pixel(15, 15)), 0x00FF00u) << "children show over their parent";
    EXPECT_EQ(screen.pixel(250, 50), 0xFF000000u) << "the screen background is opaque black";
    EXPECT_EQ(alphaOf(screen.pixel(50, 50)), 255) << "GDI's zero alpha is shown opaque";

    SetForegroundWindow(red);
    EXPECT_EQ(rgbOf(headless::screenshot().pixel(150, 150)), 0xFF0000u);

    BOOL cloak = 1;
    ASSERT_EQ(DwmSetWindowAttribute(red, DWMWA_CLOAK, &cloak, sizeof(cloak)), S_OK);
    EXPECT_TRUE(IsWindowVisible(red)) << "cloaking keeps the window's visible state";
    DWORD cloaked = 0;
    DwmGetWindowAttribute(red, DWMWA_CLOAKED, &cloaked, sizeof(cloaked));
    EXPECT_EQ(cloaked, DWM_CLOAKED_APP);
    screen = headless::screenshot();
    EXPECT_EQ(rgbOf(screen.pixel(150, 150)), 0x0000FFu);
    EXPECT_EQ(screen.pixel(50, 50), 0xFF000000u);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), nullptr) << "a cloaked window takes no input";
    cloak = 0;
    DwmSetWindowAttribute(red, DWMWA_CLOAK, &cloak, sizeof(cloak));
    EXPECT_EQ(rgbOf(headless::screenshot().pixel(50, 50)), 0xFF0000u);

    ShowWindow(blue, SW_MINIMIZE);
    EXPECT_EQ(headless::screenshot().pixel(250, 250), 0xFF000000u) << "minimised windows are not shown";
}

TEST_F(Win32Paint, AWindowNotPaintedYetShowsBlackOverWhatIsBelow) {
    WindowSetup below;
    below.style = WS_POPUP | WS_VISIBLE;
    below.rect = RECT{0, 0, 200, 200};
    below.handler = paintsIn(RGB(255, 0, 0));
    createTestWindow(below);
    test::pumpAll();
    WindowSetup above = below;
    above.rect = RECT{100, 100, 300, 300};
    above.handler = paintsIn(RGB(0, 0, 255));
    HWND blue = createTestWindow(above);
    const RECT area{50, 50, 350, 350};
    GdiSurface screen = composeScreenArea(area);
    EXPECT_EQ(rgbOf(screen.pixel(10, 10)), 0xFF0000u);
    EXPECT_EQ(screen.pixel(100, 100), 0xFF000000u) << "the new window, not yet painted";
    EXPECT_EQ(screen.pixel(280, 280), 0xFF000000u) << "the background";
    // Grown without a repaint: the old picture stays, the new part is black.
    test::pumpAll();
    SetWindowPos(blue, nullptr, 0, 0, 250, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    screen = composeScreenArea(area);
    EXPECT_EQ(rgbOf(screen.pixel(100, 100)), 0x0000FFu);
    EXPECT_EQ(screen.pixel(280, 280), 0xFF000000u);
}

TEST_F(Win32Paint, OwnedLayeredPopupBlendsOverItsOwner) {
    WindowSetup ownerSetup;
    ownerSetup.style = WS_POPUP | WS_VISIBLE;
    ownerSetup.rect = RECT{0, 0, 100, 100};
    ownerSetup.handler = paintsIn(RGB(255, 0, 0));
    HWND owner = createTestWindow(ownerSetup);
    test::pumpAll();

    WindowSetup popupSetup;
    popupSetup.exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    popupSetup.style = WS_POPUP | WS_VISIBLE;
    popupSetup.parent = owner;
    popupSetup.rect = RECT{20, 20, 60, 60};
    HWND popup = createTestWindow(popupSetup);
    EXPECT_EQ(GetActiveWindow(), owner) << "a no-activate pop-up leaves activation alone";
    EXPECT_EQ(rgbOf(headless::screenshot().pixel(30, 30)), 0xFF0000u) << "no picture yet: not shown";

    // Left half: white at 50% alpha (premultiplied 0x80808080); right half
    // fully transparent.
    GdiSurface picture = GdiSurface::allocate(40, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 20; ++x) {
            picture.setPixel(x, y, 0x80808080u);
        }
    }
    HDC source = createSurfaceDC(picture, RECT{0, 0, 40, 40}, POINT{0, 0});
    POINT at{20, 20};
    SIZE size{40, 40};
    POINT from{0, 0};
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    ASSERT_TRUE(UpdateLayeredWindow(popup, nullptr, &at, &size, source, &from, 0, &blend, ULW_ALPHA));

    GdiSurface screen = headless::screenshot();
    std::uint32_t blended = screen.pixel(25, 30);
    EXPECT_EQ(alphaOf(blended), 255);
    EXPECT_EQ(redOf(blended), 255);    // 128 + 255 * 127 / 255
    EXPECT_EQ(greenOf(blended), 128);  // 128 + 0
    EXPECT_EQ(blueOf(blended), 128);
    EXPECT_EQ(rgbOf(screen.pixel(45, 30)), 0xFF0000u) << "transparent pixels show the owner";
    EXPECT_EQ(WindowFromPoint(POINT{25, 30}), popup);
    EXPECT_EQ(WindowFromPoint(POINT{45, 30}), owner) << "clicks pass through transparent pixels";

    // A constant alpha on top of the per-pixel alpha halves it again.
    blend.SourceConstantAlpha = 128;
    UpdateLayeredWindow(popup, nullptr, nullptr, nullptr, source, &from, 0, &blend, ULW_ALPHA);
    EXPECT_EQ(greenOf(headless::screenshot().pixel(25, 30)), 64);

    // Cloaking the owner's pop-up takes it out.
    BOOL cloak = 1;
    DwmSetWindowAttribute(popup, DWMWA_CLOAK, &cloak, sizeof(cloak));
    EXPECT_EQ(rgbOf(headless::screenshot().pixel(25, 30)), 0xFF0000u);

    // Refusals: a source rectangle outside the source, and a window that is
    // not layered.
    POINT outside{30, 0};
    SetLastError(0);
    EXPECT_FALSE(UpdateLayeredWindow(popup, nullptr, nullptr, &size, source, &outside, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SIZE negative{-5, 10};
    EXPECT_FALSE(UpdateLayeredWindow(popup, nullptr, nullptr, &negative, source, &from, 0, &blend, ULW_ALPHA));
    EXPECT_FALSE(UpdateLayeredWindow(owner, nullptr, nullptr, &size, source, &from, 0, &blend, ULW_ALPHA));
    releaseSurfaceDC(source);
}

TEST_F(Win32Paint, ConstantAlphaLayeredWindowAndDwmAttributes) {
    WindowSetup under;
    under.style = WS_POPUP | WS_VISIBLE;
    under.rect = RECT{0, 0, 50, 50};
    under.handler = paintsIn(RGB(0, 0, 0));
    createTestWindow(under);
    WindowSetup over = under;
    over.exStyle = WS_EX_LAYERED;
    over.handler = paintsIn(RGB(255, 255, 255));
    HWND window = createTestWindow(over);
    ASSERT_TRUE(SetLayeredWindowAttributes(window, 0, 51, LWA_ALPHA));
    test::pumpAll();
    EXPECT_EQ(redOf(headless::screenshot().pixel(10, 10)), 51);

    struct Attribute {
        DWORD attribute;
        DWORD value;
        HRESULT expected;
    };
    for (const Attribute& a : {Attribute{DWMWA_USE_IMMERSIVE_DARK_MODE, 1, S_OK},
                               Attribute{DWMWA_USE_IMMERSIVE_DARK_MODE_BEFORE_20H1, 1, S_OK},
                               Attribute{DWMWA_CAPTION_COLOR, 0, S_OK}, Attribute{DWMWA_TEXT_COLOR, 0xFFFFFF, S_OK},
                               Attribute{DWMWA_BORDER_COLOR, 0, S_OK}, Attribute{9999, 1, E_INVALIDARG}}) {
        EXPECT_EQ(DwmSetWindowAttribute(window, a.attribute, &a.value, sizeof(a.value)), a.expected) << a.attribute;
    }
    BOOL on = 1;
    EXPECT_EQ(DwmSetWindowAttribute(reinterpret_cast<HWND>(0x70000), DWMWA_CLOAK, &on, sizeof(on)), E_INVALIDARG);
    EXPECT_EQ(DwmSetWindowAttribute(window, DWMWA_CLOAK, nullptr, sizeof(on)), E_INVALIDARG);
    EXPECT_EQ(DwmSetWindowAttribute(window, DWMWA_CLOAK, &on, 1), E_INVALIDARG);
    WindowSetup childSetup;
    childSetup.style = WS_CHILD;
    childSetup.parent = window;
    HWND child = createTestWindow(childSetup);
    EXPECT_EQ(DwmSetWindowAttribute(child, DWMWA_CLOAK, &on, sizeof(on)), E_INVALIDARG)
        << "only top-level windows cloak";
    EXPECT_EQ(DwmFlush(), S_OK);
}

TEST_F(Win32Paint, DcsOfADestroyedWindowAreReleased) {
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    HWND window = createTestWindow(setup);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(surfaceOfDC(dc), nullptr);
    DestroyWindow(window);
    EXPECT_EQ(surfaceOfDC(dc), nullptr) << "the DC must not outlive the surface it draws into";
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    HDC screenDc = GetDC(nullptr);
    EXPECT_NE(screenDc, nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screenDc), 1);
}

LRESULT defaultOnlyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Win32Paint, TheDefaultProcedureErasesWithTheClassBrush) {
    struct Case {
        const char* className;
        HBRUSH brush;
        std::uint32_t expected;
    };
    HBRUSH solid = CreateSolidBrush(RGB(10, 20, 30));
    const Case cases[] = {
        {"MorviSolidBackground", solid, 0x0A141Eu},
        {"MorviStockWhite", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 0xFFFFFFu},
        {"MorviSystemWindowColour", reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(5 + 1)), 0xFFFFFFu},
    };
    int x = 0;
    for (const Case& c : cases) {
        WNDCLASSEXW description;
        description.lpfnWndProc = defaultOnlyProcedure;
        description.lpszClassName = c.className;
        description.hbrBackground = c.brush;
        ASSERT_NE(RegisterClassExW(&description), 0) << c.className;
        HWND window = CreateWindowExW(0, c.className, "", WS_POPUP | WS_VISIBLE, x, 0, 40, 40, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        x += 50;
    }
    test::pumpAll();
    GdiSurface screen = headless::screenshot();
    x = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(rgbOf(screen.pixel(x + 20, 20)), c.expected) << c.className;
        x += 50;
    }
    DeleteObject(solid);
}

}  // namespace
}  // namespace morvi::win32
