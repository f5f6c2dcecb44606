#include "windows/startup_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/codec/png_reader.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/win32/input.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/monitor.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "windows/program_resources.h"

namespace morvi::windows {
namespace {

using namespace win32;
namespace gp = win32::Gdiplus;

constexpr std::string_view kHeadline = "MorviCAD";
constexpr std::string_view kSecondLine = "Parametric solid and assembly design";
constexpr std::string_view kThirdLine = "Exact B-rep kernel with certified intersections";
constexpr std::string_view kVersionLine = "Version 0.1.0";
constexpr const char* kFontFamily = "Segoe UI";
// Cell ascent over em height of the sans-serif face the layer draws "Segoe UI"
// with; places the text block by its cap line and baseline.
constexpr float kAscentRatio = 0.928f;

gp::ARGB premultiplied(const std::uint8_t* rgba) {
    const unsigned alpha = rgba[3];
    auto scale = [alpha](unsigned channel) { return (channel * alpha + 127) / 255; };
    return (gp::ARGB{alpha} << 24) | (scale(rgba[0]) << 16) | (scale(rgba[1]) << 8) | scale(rgba[2]);
}

// The resource's PNG as a premultiplied bitmap; null when it is missing or
// cannot be decoded.
std::unique_ptr<gp::Bitmap> loadImageResource(int identifier) {
    const auto bytes = programResource(identifier);
    if (bytes.empty()) return nullptr;
    std::string error;
    const auto image = codec::decodePng(bytes, error);
    if (!image) return nullptr;
    auto bitmap = std::make_unique<gp::Bitmap>(image->width, image->height, gp::PixelFormat32bppPARGB);
    if (bitmap->GetLastStatus() != gp::Ok) return nullptr;
    GdiSurface& surface = bitmap->surface();
    for (int y = 0; y < image->height; ++y) {
        std::uint32_t* row = surface.row(y);
        const std::uint8_t* source = image->pixels.data() + static_cast<std::size_t>(y) * image->width * 4;
        for (int x = 0; x < image->width; ++x) row[x] = premultiplied(source + 4 * x);
    }
    return bitmap;
}

RECT windowRectFor(std::string_view mode, const MONITORINFO& info) {
    if (mode == "fullscreen") return info.rcMonitor;
    if (mode != "windowed") return info.rcWork;
    const RECT& work = info.rcWork;
    const LONG width = std::min<LONG>(work.right - work.left, 900);
    const LONG height = std::min<LONG>(work.bottom - work.top, 540);
    const LONG cx = (work.left + work.right) / 2;
    const LONG cy = (work.top + work.bottom) / 2;
    return RECT{cx - width / 2, cy - height / 2, cx + (width + 1) / 2, cy + (height + 1) / 2};
}

float measureWidth(gp::Graphics& graphics, std::string_view text, const gp::Font& font) {
    gp::RectF bounds;
    graphics.MeasureString(text.data(), static_cast<INT>(text.size()), &font, gp::RectF(0, 0, 0, 0),
                           gp::StringFormat::GenericTypographic(), &bounds);
    return bounds.Width;
}

void drawText(gp::Graphics& graphics, std::string_view text, const gp::Font& font, float x, float y, gp::ARGB colour) {
    const gp::SolidBrush brush{gp::Color(colour)};
    graphics.DrawString(text.data(), static_cast<INT>(text.size()), &font, gp::RectF(x, y, 0, 0),
                        gp::StringFormat::GenericTypographic(), &brush);
}

// Where the parts go in a W x H client; lengths are multiples of the layout
// scale s.
struct Layout {
    float W = 0;
    float H = 0;
    float s = 1;
    float top = 0;  // of the stack
    float cx = 0;
    float cardTop = 0;
    float progressY = 0;
    float barY = 0;
    float barHeight = 0;
};

Layout layoutOf(int width, int height, UINT dpi) {
    Layout l;
    l.W = static_cast<float>(width);
    l.H = static_cast<float>(height);
    l.s = std::min({static_cast<float>(dpi) / 96.0f, l.W / 720.0f, l.H / 540.0f});
    l.top = (l.H - 440 * l.s) / 2;
    l.cx = l.W / 2;
    l.cardTop = l.top + 146 * l.s;
    l.progressY = l.cardTop + 196 * l.s + 30 * l.s;
    l.barY = l.progressY + 30 * l.s;
    l.barHeight = std::max(4 * l.s, 3.0f);
    return l;
}

// What a progress step changes: the progress text and bar, inside the band
// of background between the card and the version line.
RECT progressBandOf(const Layout& l) {
    return RECT{0, static_cast<LONG>(std::ceil(l.cardTop + 196 * l.s)), static_cast<LONG>(l.W),
                static_cast<LONG>(std::floor(l.barY + l.barHeight + 18 * l.s))};
}

void configure(gp::Graphics& graphics) {
    graphics.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    graphics.SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(gp::PixelOffsetModeHighQuality);
    graphics.SetTextRenderingHint(gp::TextRenderingHintAntiAliasGridFit);
}

// Everything but the progress text and bar.
void drawStaticPicture(gp::Graphics& graphics, const Layout& l, gp::Bitmap* wordmark, gp::Bitmap* emblem) {
    graphics.Clear(gp::Color(0xFF000000u));
    const float s = l.s;
    const float cx = l.cx;
    const gp::Font headline(kFontFamily, 22 * s, gp::FontStyleRegular, gp::UnitPixel);
    const gp::Font second(kFontFamily, 15 * s, gp::FontStyleRegular, gp::UnitPixel);
    const gp::Font third(kFontFamily, 13 * s, gp::FontStyleRegular, gp::UnitPixel);

    if (emblem != nullptr) {
        const float emblemHeight = 120 * s * emblem->GetHeight() / emblem->GetWidth();
        graphics.DrawImage(emblem, cx - 60 * s, l.top, 120 * s, emblemHeight);
    }

    const float cardTop = l.cardTop;
    const float cardLeft = cx - 310 * s;
    const float diameter = 28 * s;
    gp::GraphicsPath card;
    card.AddArc(cardLeft, cardTop, diameter, diameter, 180, 90);
    card.AddArc(cardLeft + 620 * s - diameter, cardTop, diameter, diameter, 270, 90);
    card.AddArc(cardLeft + 620 * s - diameter, cardTop + 196 * s - diameter, diameter, diameter, 0, 90);
    card.AddArc(cardLeft, cardTop + 196 * s - diameter, diameter, diameter, 90, 90);
    card.CloseFigure();
    gp::SolidBrush cardBrush(gp::Color(0xFF101D35u));
    graphics.FillPath(&cardBrush, &card);

    const float textWidth =
        std::max({measureWidth(graphics, kHeadline, headline), measureWidth(graphics, kSecondLine, second),
                  measureWidth(graphics, kThirdLine, third)});
    const float lineWidth = std::max(s, 1.0f);
    const float rowLeft = cx - (200 * s + 32 * s + 32 * s + lineWidth + textWidth) / 2;
    if (wordmark != nullptr) {
        const float wordmarkHeight = 200 * s * wordmark->GetHeight() / wordmark->GetWidth();
        graphics.DrawImage(wordmark, rowLeft, cardTop + (196 * s - wordmarkHeight) / 2, 200 * s, wordmarkHeight);
    }
    const float dividerX = rowLeft + 200 * s + 32 * s + lineWidth / 2;
    gp::Pen divider(gp::Color(0xFF304764u), lineWidth);
    graphics.DrawLine(&divider, dividerX, cardTop + 54 * s, dividerX, cardTop + 196 * s - 54 * s);

    const float textX = dividerX + lineWidth / 2 + 32 * s;
    const float capOffset = kAscentRatio * 22 * s - 0.7f * 22 * s;
    const float blockHeight = kAscentRatio * 13 * s + 60 * s - capOffset;
    const float textTop = cardTop + (196 * s - blockHeight) / 2 - capOffset;
    drawText(graphics, kHeadline, headline, textX, textTop, 0xFFF3F6FAu);
    drawText(graphics, kSecondLine, second, textX, textTop + 32 * s, 0xFF9FB0C8u);
    drawText(graphics, kThirdLine, third, textX, textTop + 60 * s, 0xFF8493AAu);

    drawText(graphics, kVersionLine, third, cx - measureWidth(graphics, kVersionLine, third) / 2,
             l.barY + l.barHeight + 18 * s, 0xFF8493AAu);
}

// The progress band afresh: background, progress text and bar.
void drawProgress(gp::Graphics& graphics, const Layout& l, std::string_view text, int percent) {
    const RECT band = progressBandOf(l);
    graphics.SetClip(gp::Rect(band.left, band.top, band.right - band.left, band.bottom - band.top));
    graphics.Clear(gp::Color(0xFF000000u));
    const float s = l.s;
    const float cx = l.cx;
    const gp::Font progress(kFontFamily, 14 * s, gp::FontStyleRegular, gp::UnitPixel);
    drawText(graphics, text, progress, cx - measureWidth(graphics, text, progress) / 2, l.progressY, 0xFFB8C4D6u);
    gp::SolidBrush track(gp::Color(0xFF101D35u));
    gp::SolidBrush fill(gp::Color(0xFF4989F3u));
    graphics.FillRectangle(&track, cx - 160 * s, l.barY, 320 * s, l.barHeight);
    graphics.FillRectangle(&fill, cx - 160 * s, l.barY, percent * 320 * s / 100, l.barHeight);
    graphics.ResetClip();
}

}  // namespace

StartupWindow::StartupWindow() = default;

StartupWindow::~StartupWindow() {
    destroyWindow();
    if (classRegistered_) UnregisterClassW(kStartupWindowClassName, instance_);
    wordmark_.reset();
    emblem_.reset();
    if (graphicsToken_ != 0) gp::GdiplusShutdown(graphicsToken_);
}

bool StartupWindow::run(HINSTANCE instance, std::string_view startupDisplayMode) {
    instance_ = instance;
    gp::GdiplusStartupInput input;
    if (gp::GdiplusStartup(&graphicsToken_, &input, nullptr) != gp::Ok) graphicsToken_ = 0;
    if (graphicsToken_ != 0) {
        wordmark_ = loadImageResource(kWordmarkResource);
        emblem_ = loadImageResource(kEmblemResource);
    }

    WNDCLASSEXW windowClass;
    windowClass.lpfnWndProc = &StartupWindow::procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kStartupWindowClassName;
    if (RegisterClassExW(&windowClass) != 0) {
        classRegistered_ = true;
    } else if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }

    POINT cursor;
    GetCursorPos(&cursor);
    MONITORINFO info;
    const HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return false;
    const RECT rect = windowRectFor(startupDisplayMode, info);

    window_ =
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kStartupWindowClassName, "", WS_POPUP, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    ShowWindow(window_, SW_SHOW);
    progressText_ = kInitialProgressText;
    progressPercent_ = 3;
    refresh(false);
    return true;
}

void StartupWindow::setProgress(std::string text, int percent) {
    progressText_ = std::move(text);
    progressPercent_ = std::clamp(percent, 0, 100);
    if (window_ != nullptr) refresh(true);
}

void StartupWindow::destroyWindow() {
    releaseBackBuffer();
    if (window_ == nullptr) return;
    const HWND window = window_;
    window_ = nullptr;
    DestroyWindow(window);
}

void StartupWindow::refresh(bool progressOnly) {
    RECT band;
    const RECT* area = nullptr;
    if (progressOnly && backDc_ != nullptr) {
        band = progressBandOf(layoutOf(backWidth_, backHeight_, backDpi_));
        area = &band;
    }
    InvalidateRect(window_, area, 0);
    UpdateWindow(window_);
    pumpMessages();
}

void StartupWindow::pumpMessages() {
    MSG msg;
    while (window_ != nullptr && PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT StartupWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
            break;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paintStruct;
            const HDC dc = BeginPaint(window, &paintStruct);
            auto* self = reinterpret_cast<StartupWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self != nullptr && dc != nullptr) self->paint(dc);
            EndPaint(window, &paintStruct);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool StartupWindow::prepareBackBuffer(HDC dc, int width, int height, UINT dpi) {
    if (backDc_ != nullptr && backWidth_ == width && backHeight_ == height && backDpi_ == dpi) return true;
    releaseBackBuffer();
    backDc_ = CreateCompatibleDC(dc);
    backBitmap_ = CreateCompatibleBitmap(dc, width, height);
    if (backDc_ == nullptr || backBitmap_ == nullptr) {
        releaseBackBuffer();
        return false;
    }
    backPrevious_ = SelectObject(backDc_, backBitmap_);
    backWidth_ = width;
    backHeight_ = height;
    backDpi_ = dpi;
    gp::Graphics graphics(backDc_);
    configure(graphics);
    drawStaticPicture(graphics, layoutOf(width, height, dpi), wordmark_.get(), emblem_.get());
    return true;
}

void StartupWindow::releaseBackBuffer() {
    if (backDc_ != nullptr && backPrevious_ != nullptr) SelectObject(backDc_, backPrevious_);
    if (backBitmap_ != nullptr) DeleteObject(backBitmap_);
    if (backDc_ != nullptr) DeleteDC(backDc_);
    backDc_ = nullptr;
    backBitmap_ = nullptr;
    backPrevious_ = nullptr;
    backWidth_ = backHeight_ = 0;
    backDpi_ = 0;
}

void StartupWindow::paint(HDC dc) {
    RECT client;
    GetClientRect(window_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (graphicsToken_ == 0 || width <= 0 || height <= 0 ||
        !prepareBackBuffer(dc, width, height, GetDpiForWindow(window_))) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    {
        gp::Graphics graphics(backDc_);
        configure(graphics);
        drawProgress(graphics, layoutOf(width, height, backDpi_), progressText_, progressPercent_);
    }
    // One block transfer, clipped to what the paint updates.
    BitBlt(dc, 0, 0, width, height, backDc_, 0, 0, SRCCOPY);
}

}  // namespace morvi::windows
