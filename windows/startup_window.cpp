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

void drawText(gp::Graphics& graphics, std::string_view text, const gp::Font& font, float x, float y,
              gp::ARGB colour) {
  const gp::SolidBrush brush{gp::Color(colour)};
  graphics.DrawString(text.data(), static_cast<INT>(text.size()), &font, gp::RectF(x, y, 0, 0),
                      gp::StringFormat::GenericTypographic(), &brush);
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

  window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kStartupWindowClassName, "", WS_POPUP,
                            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            nullptr, nullptr, instance, this);
  if (window_ == nullptr) return false;
  ShowWindow(window_, SW_SHOW);
  progressText_ = kInitialProgressText;
  progressPercent_ = 3;
  refresh();
  return true;
}

void StartupWindow::setProgress(std::string text, int percent) {
  progressText_ = std::move(text);
  progressPercent_ = std::clamp(percent, 0, 100);
  if (window_ != nullptr) refresh();
}

void StartupWindow::destroyWindow() {
  if (window_ == nullptr) return;
  const HWND window = window_;
  window_ = nullptr;
  DestroyWindow(window);
}

void StartupWindow::refresh() {
  InvalidateRect(window_, nullptr, 0);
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

void StartupWindow::paint(HDC dc) {
  RECT client;
  GetClientRect(window_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (graphicsToken_ == 0 || width <= 0 || height <= 0) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return;
  }

  const HDC memoryDc = CreateCompatibleDC(dc);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  const HGDIOBJ previous = SelectObject(memoryDc, bitmap);
  {
    gp::Graphics graphics(memoryDc);
    graphics.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    graphics.SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(gp::PixelOffsetModeHighQuality);
    graphics.SetTextRenderingHint(gp::TextRenderingHintAntiAliasGridFit);
    graphics.Clear(gp::Color(0xFF000000u));

    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float s = std::min({static_cast<float>(GetDpiForWindow(window_)) / 96.0f, W / 720.0f, H / 540.0f});
    const gp::Font headline(kFontFamily, 22 * s, gp::FontStyleRegular, gp::UnitPixel);
    const gp::Font second(kFontFamily, 15 * s, gp::FontStyleRegular, gp::UnitPixel);
    const gp::Font third(kFontFamily, 13 * s, gp::FontStyleRegular, gp::UnitPixel);
    const gp::Font progress(kFontFamily, 14 * s, gp::FontStyleRegular, gp::UnitPixel);

    const float top = (H - 440 * s) / 2;
    const float cx = W / 2;
    if (emblem_) {
      const float emblemHeight = 120 * s * emblem_->GetHeight() / emblem_->GetWidth();
      graphics.DrawImage(emblem_.get(), cx - 60 * s, top, 120 * s, emblemHeight);
    }

    const float cardTop = top + 146 * s;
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

    const float textWidth = std::max({measureWidth(graphics, kHeadline, headline),
                                      measureWidth(graphics, kSecondLine, second),
                                      measureWidth(graphics, kThirdLine, third)});
    const float lineWidth = std::max(s, 1.0f);
    const float rowLeft = cx - (200 * s + 32 * s + 32 * s + lineWidth + textWidth) / 2;
    if (wordmark_) {
      const float wordmarkHeight = 200 * s * wordmark_->GetHeight() / wordmark_->GetWidth();
      graphics.DrawImage(wordmark_.get(), rowLeft, cardTop + (196 * s - wordmarkHeight) / 2, 200 * s,
                         wordmarkHeight);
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

    const float progressY = cardTop + 196 * s + 30 * s;
    drawText(graphics, progressText_, progress, cx - measureWidth(graphics, progressText_, progress) / 2,
             progressY, 0xFFB8C4D6u);

    const float barY = progressY + 30 * s;
    const float barHeight = std::max(4 * s, 3.0f);
    gp::SolidBrush track(gp::Color(0xFF101D35u));
    gp::SolidBrush fill(gp::Color(0xFF4989F3u));
    graphics.FillRectangle(&track, cx - 160 * s, barY, 320 * s, barHeight);
    graphics.FillRectangle(&fill, cx - 160 * s, barY, progressPercent_ * 320 * s / 100, barHeight);

    drawText(graphics, kVersionLine, third, cx - measureWidth(graphics, kVersionLine, third) / 2,
             barY + barHeight + 18 * s, 0xFF8493AAu);
  }
  BitBlt(dc, 0, 0, width, height, memoryDc, 0, 0, SRCCOPY);
  SelectObject(memoryDc, previous);
  DeleteObject(bitmap);
  DeleteDC(memoryDc);
}

}  // namespace morvi::windows
