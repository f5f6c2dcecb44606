#pragma once
// Input: focus, activation, mouse capture, leave tracking, the cursor, the
// keyboard state and pen pointers.

#include "platform/win32/virtual_keys.h"
#include "platform/win32_base/types.h"

namespace morvi::win32 {

HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// The deepest visible child under a screen point, asking WM_NCHITTEST and
// passing HTTRANSPARENT answers to the window beneath.
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

// Cursors: system cursors are named by the resource numbers below.
inline const char* MAKEINTRESOURCEW(int id) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(const char* name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }
inline const char* const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const char* const IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const char* const IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const char* const IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const char* const IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const char* const IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const char* const IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const char* const IDC_NO = MAKEINTRESOURCEW(32648);
inline const char* const IDC_HAND = MAKEINTRESOURCEW(32649);
// Null for a name that is not a system cursor.
HCURSOR LoadCursorW(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The system cursor number (32512 for the arrow ...) of a cursor handle; 0
// for none.
int systemCursorId(HCURSOR cursor);

// The state of a key as of the messages this thread has retrieved: high
// bit set (negative) while down, low bit the toggle.
short GetKeyState(int virtualKey);
// The state right now, whatever the thread has retrieved.
short GetAsyncKeyState(int virtualKey);

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
UINT MapVirtualKeyW(UINT code, UINT mapType);
// The English name of the key in a key message's lParam ("Ctrl", "F5",
// "Page Up" ...); the length in bytes, 0 when unknown.
int GetKeyNameTextW(LONG lParam, char* buffer, int bufferSize);

// System metrics and parameters the application reads.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
int GetSystemMetrics(int index);
int GetSystemMetricsForDpi(int index, UINT dpi);
UINT GetDoubleClickTime();

constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);

// Pen pointers
using POINTER_INPUT_TYPE = DWORD;
constexpr POINTER_INPUT_TYPE PT_POINTER = 1;
constexpr POINTER_INPUT_TYPE PT_TOUCH = 2;
constexpr POINTER_INPUT_TYPE PT_PEN = 3;
constexpr POINTER_INPUT_TYPE PT_MOUSE = 4;
constexpr DWORD POINTER_FLAG_NONE = 0x00000000;
constexpr DWORD POINTER_FLAG_NEW = 0x00000001;
constexpr DWORD POINTER_FLAG_INRANGE = 0x00000002;
constexpr DWORD POINTER_FLAG_INCONTACT = 0x00000004;
constexpr DWORD POINTER_FLAG_FIRSTBUTTON = 0x00000010;
constexpr DWORD POINTER_FLAG_SECONDBUTTON = 0x00000020;
constexpr DWORD POINTER_FLAG_PRIMARY = 0x00002000;
constexpr DWORD POINTER_FLAG_DOWN = 0x00010000;
constexpr DWORD POINTER_FLAG_UPDATE = 0x00020000;
constexpr DWORD POINTER_FLAG_UP = 0x00040000;
constexpr WORD GET_POINTERID_WPARAM(WPARAM wParam) { return static_cast<WORD>(wParam & 0xFFFF); }
struct POINTER_INFO {
    POINTER_INPUT_TYPE pointerType = 0;
    UINT32 pointerId = 0;
    UINT32 frameId = 0;
    DWORD pointerFlags = 0;
    HANDLE sourceDevice = nullptr;
    HWND hwndTarget = nullptr;
    POINT ptPixelLocation;
    POINT ptHimetricLocation;
    POINT ptPixelLocationRaw;
    POINT ptHimetricLocationRaw;
    DWORD dwTime = 0;
    UINT32 historyCount = 0;
    INT32 InputData = 0;
    DWORD dwKeyStates = 0;
    std::uint64_t PerformanceCount = 0;
    INT32 ButtonChangeType = 0;
};
BOOL GetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type);
BOOL GetPointerInfo(UINT32 pointerId, POINTER_INFO* info);

}  // namespace morvi::win32
