#pragma once
// The start-up window: a borderless top-most window that covers the place of
// the main window while the application prepares, showing the emblem, the
// wordmark, the product lines, the current step and a progress bar. It pumps
// its own messages whenever it changes, so it stays drawn while the
// user-interface thread is busy.

#include <memory>
#include <string>
#include <string_view>

#include "platform/win32_base/types.h"

namespace morvi::win32::Gdiplus {
class Bitmap;
}

namespace morvi::windows {

inline constexpr const char* kStartupWindowClassName = "MorviCadStartupWindow";
inline constexpr std::string_view kInitialProgressText = "Preparing application";

class StartupWindow {
public:
    StartupWindow();
    // Destroys the window if it still exists, unregisters the class, releases
    // the images and shuts the drawing library down.
    ~StartupWindow();
    StartupWindow(const StartupWindow&) = delete;
    StartupWindow& operator=(const StartupWindow&) = delete;

    // Shows the window for the start-up display mode ("fullscreen": the whole
    // monitor under the cursor; "windowed": at most 900 x 540 centred in its
    // work area; otherwise the work area) at 3 percent. False when the class,
    // the monitor query or the window fails.
    bool run(win32::HINSTANCE instance, std::string_view startupDisplayMode);

    // Stores the text and the percent (clamped to 0..100); with a window,
    // repaints at once and dispatches the window's queued messages.
    void setProgress(std::string text, int percent);

    // Destroys the window only; the object stays usable and later progress is
    // only stored.
    void destroyWindow();

    win32::HWND window() const { return window_; }
    const std::string& progressText() const { return progressText_; }
    int progressPercent() const { return progressPercent_; }
    bool hasImages() const { return wordmark_ != nullptr && emblem_ != nullptr; }

private:
    static win32::LRESULT procedure(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam);
    void paint(win32::HDC dc);
    bool prepareBackBuffer(win32::HDC dc, int width, int height, win32::UINT dpi);
    void releaseBackBuffer();
    void pumpMessages();
    void refresh(bool progressOnly);

    win32::HINSTANCE instance_ = nullptr;
    win32::HWND window_ = nullptr;
    win32::ULONG_PTR graphicsToken_ = 0;
    bool classRegistered_ = false;
    std::unique_ptr<win32::Gdiplus::Bitmap> wordmark_;
    std::unique_ptr<win32::Gdiplus::Bitmap> emblem_;
    // The off-screen picture, kept between paints: everything but the progress
    // text and bar is drawn (and the images scaled) once per client size and
    // DPI, and a progress step redraws only its band.
    win32::HDC backDc_ = nullptr;
    win32::HBITMAP backBitmap_ = nullptr;
    win32::HGDIOBJ backPrevious_ = nullptr;
    int backWidth_ = 0;
    int backHeight_ = 0;
    win32::UINT backDpi_ = 0;
    std::string progressText_{kInitialProgressText};
    int progressPercent_ = 0;
};

}  // namespace morvi::windows
