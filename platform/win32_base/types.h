#pragma once
// Basic value types and handles of the window layer. Layouts and widths are
// those of 64-bit Windows so that records built by the application (creation
// records, copy-data records, placements) have the sizes code expects. Text
// is UTF-8 throughout; no wide characters.

#include <cstdint>

namespace morvi::win32 {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using ATOM = std::uint16_t;
using INT32 = std::int32_t;
using UINT32 = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;
using HRESULT = std::int32_t;
using HANDLE = void*;
using HGDIOBJ = void*;
using LPVOID = void*;

// Distinct opaque handle types: a handle is a number the layer hands out and
// never a pointer anyone may follow.
#define MORVI_WIN32_HANDLE(name) \
    struct name##__;             \
    using name = name##__*
MORVI_WIN32_HANDLE(HWND);
MORVI_WIN32_HANDLE(HINSTANCE);
MORVI_WIN32_HANDLE(HDC);
MORVI_WIN32_HANDLE(HBITMAP);
MORVI_WIN32_HANDLE(HBRUSH);
MORVI_WIN32_HANDLE(HPEN);
MORVI_WIN32_HANDLE(HFONT);
MORVI_WIN32_HANDLE(HRGN);
MORVI_WIN32_HANDLE(HICON);
MORVI_WIN32_HANDLE(HMENU);
MORVI_WIN32_HANDLE(HMONITOR);
MORVI_WIN32_HANDLE(HDROP);
MORVI_WIN32_HANDLE(DPI_AWARENESS_CONTEXT__HANDLE);
#undef MORVI_WIN32_HANDLE
using HCURSOR = HICON;
using HMODULE = HINSTANCE;
using DPI_AWARENESS_CONTEXT = DPI_AWARENESS_CONTEXT__HANDLE;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// Blending of a source with per-pixel and constant alpha, shared by
// AlphaBlend and UpdateLayeredWindow.
struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<std::int16_t>(LOWORD(static_cast<DWORD_PTR>(value))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<std::int16_t>(HIWORD(static_cast<DWORD_PTR>(value))); }
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<DWORD>((static_cast<DWORD>(low) & 0xFFFF) | ((static_cast<DWORD>(high) & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(low, high)));
}
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<short>(HIWORD(value)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM value) { return LOWORD(value); }

}  // namespace morvi::win32
