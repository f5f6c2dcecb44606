#pragma once
// The composition attributes the application sets on its windows. Cloaking
// takes a top-level window out of composition and input while it keeps its
// visible state; the frame colours are accepted and have no effect here.

#include "platform/win32_base/types.h"

namespace morvi::win32 {

constexpr DWORD DWMWA_NCRENDERING_POLICY = 2;
constexpr DWORD DWMWA_TRANSITIONS_FORCEDISABLED = 3;
constexpr DWORD DWMWA_CLOAK = 13;
constexpr DWORD DWMWA_CLOAKED = 14;
constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE_BEFORE_20H1 = 19;
constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
constexpr DWORD DWMWA_WINDOW_CORNER_PREFERENCE = 33;
constexpr DWORD DWMWA_BORDER_COLOR = 34;
constexpr DWORD DWMWA_CAPTION_COLOR = 35;
constexpr DWORD DWMWA_TEXT_COLOR = 36;
constexpr DWORD DWM_CLOAKED_APP = 0x00000001;

HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size);
HRESULT DwmFlush();

}  // namespace morvi::win32
