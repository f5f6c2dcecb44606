// The start-up window under the headless window layer: where it goes for each
// display mode, what it draws, its own message pump and its end.

#include "windows/startup_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/raster/gdi_surface.h"
#include "platform/win32/input_injection.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"

namespace morvi::windows {
namespace {

using namespace win32;

RECT rectOf(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether a screen pixel is within a few steps of the colour (0xRRGGBB).
::testing::AssertionResult pixelNear(const GdiSurface& screen, int x, int y, std::uint32_t rgb) {
    const std::uint32_t pixel = screen.pixel(x, y);
    const int channels[3][2] = {{redOf(pixel), static_cast<int>((rgb >> 16) & 0xFF)},
                                {greenOf(pixel), static_cast<int>((rgb >> 8) & 0xFF)},
                                {blueOf(pixel), static_cast<int>(rgb & 0xFF)}};
    for (const auto& [got, want] : channels) {
        if (std::abs(got - want) > 8) {
            return ::testing::AssertionFailure() << std::hex << "pixel " << pixel << " at " << std::dec << x << "," << y
                                                 << " is not near " << std::hex << rgb;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(StartupWindowTest, PlacementFollowsTheDisplayModeOnTheMonitorUnderTheCursor) {
    headless::Options options;
    options.monitors = {{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96},
                        {RECT{1920, 0, 2720, 600}, RECT{1920, 30, 2720, 600}, 96}};
    struct Case {
        const char* mode;
        POINT cursor;
        RECT expected;
    };
    const Case cases[] = {
        {"fullscreen", {100, 100}, {0, 0, 1920, 1080}},
        {"maximized", {100, 100}, {0, 0, 1920, 1040}},
        {"anything else", {100, 100}, {0, 0, 1920, 1040}},
        {"windowed", {100, 100}, {510, 250, 1410, 790}},
        // A work area smaller than 900 x 540 is used whole in that direction; odd sizes round right and down.
        {"windowed", {2000, 300}, {1920, 45, 2720, 585}},
        {"fullscreen", {2000, 300}, {1920, 0, 2720, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        headless::start(options);
        injectMouseMove(c.cursor.x, c.cursor.y);
        StartupWindow startup;
        ASSERT_TRUE(startup.run(nullptr, c.mode));
        EXPECT_TRUE(sameRect(rectOf(startup.window()), c.expected))
            << rectOf(startup.window()).left << "," << rectOf(startup.window()).top << ","
            << rectOf(startup.window()).right << "," << rectOf(startup.window()).bottom;
        EXPECT_TRUE(IsWindowVisible(startup.window()));
        EXPECT_TRUE(GetWindowLongPtrW(startup.window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(startup.progressText(), "Preparing application");
        EXPECT_EQ(startup.progressPercent(), 3);
        EXPECT_TRUE(startup.hasImages());
    }
}

TEST(StartupWindowTest, DrawsTheEmblemAndAProgressBarFilledToThePercent) {
    headless::start();
    StartupWindow startup;
    ASSERT_TRUE(startup.run(nullptr, "windowed"));
    // 900 x 540 at (510, 250): layout scale 1, bar 320 wide from x 290 at y 452.
    const int left = 510;
    const int top = 250;
    for (const auto& [percent, clamped] : {std::pair{50, 50}, std::pair{-20, 0}, std::pair{250, 100}}) {
        SCOPED_TRACE(percent);
        startup.setProgress("Preparing application window", percent);
        EXPECT_EQ(startup.progressPercent(), clamped);
        const GdiSurface screen = headless::screenshot();
        const int barY = top + 452 + 2;
        const int filledEnd = left + 290 + 320 * clamped / 100;
        if (clamped > 0) {
            EXPECT_TRUE(pixelNear(screen, filledEnd - 3, barY, 0x4989F3));
        }
        if (clamped < 100) {
            EXPECT_TRUE(pixelNear(screen, filledEnd + 3, barY, 0x101D35));
        }
        EXPECT_TRUE(pixelNear(screen, left + 450, top + 80, 0x8FB8FA)) << "the emblem's top face";
        EXPECT_TRUE(pixelNear(screen, left + 160, top + 210, 0x101D35)) << "the card";
        EXPECT_TRUE(pixelNear(screen, left + 20, top + 20, 0x000000)) << "the background";
    }
}

TEST(StartupWindowTest, ProgressStepsLeaveThePictureAFreshPaintGives) {
    // Steps redraw only what changes; after a longer text and a fuller bar
    // were replaced by shorter ones nothing of them may remain.
    headless::start();
    StartupWindow startup;
    ASSERT_TRUE(startup.run(nullptr, "windowed"));
    startup.setProgress("Preparing a much longer progress text than the next one", 90);
    startup.setProgress("Ready", 20);
    const GdiSurface stepped = headless::screenshot();
    // Another size and back: the next paint draws everything afresh.
    const HWND window = startup.window();
    RECT rect;
    GetWindowRect(window, &rect);
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(window);
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(window);
    const GdiSurface fresh = headless::screenshot();
    int differing = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) differing += stepped.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(pixelNear(stepped, rect.left + 290 + 320 * 20 / 100 + 3, rect.top + 454, 0x101D35)) << "the bar shrank";
}

TEST(StartupWindowTest, PumpTakesOnlyItsOwnMessages) {
    headless::start();
    WNDCLASSEXW otherClass;
    otherClass.lpfnWndProc = &DefWindowProcW;
    otherClass.lpszClassName = "MorviTestOther";
    ASSERT_NE(RegisterClassExW(&otherClass), 0);
    const HWND other =
        CreateWindowExW(0, "MorviTestOther", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    StartupWindow startup;
    ASSERT_TRUE(startup.run(nullptr, "windowed"));
    PostMessageW(other, WM_USER + 5, 0, 0);
    PostMessageW(startup.window(), WM_USER + 6, 0, 0);
    startup.setProgress("Working", 40);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, other, WM_USER + 5, WM_USER + 5, PM_REMOVE)) << "another window's message waits";
    EXPECT_FALSE(PeekMessageW(&msg, startup.window(), WM_USER + 6, WM_USER + 6, PM_REMOVE))
        << "its own message was dispatched";
}

TEST(StartupWindowTest, WindowEndsBeforeTheObjectAndTheClassWithIt) {
    headless::start();
    WNDCLASSEXW info;
    {
        StartupWindow first;
        ASSERT_TRUE(first.run(nullptr, "maximized"));
        const HWND window = first.window();
        {
            StartupWindow second;
            EXPECT_TRUE(second.run(nullptr, "windowed")) << "a class already registered is accepted";
        }
        first.destroyWindow();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(first.window(), nullptr);
        first.setProgress("Ready", 100);
        EXPECT_EQ(first.progressText(), "Ready");
        first.destroyWindow();
        EXPECT_TRUE(GetClassInfoExW(nullptr, kStartupWindowClassName, &info));
    }
    EXPECT_FALSE(GetClassInfoExW(nullptr, kStartupWindowClassName, &info)) << "the class goes with the object";
}

}  // namespace
}  // namespace morvi::windows
