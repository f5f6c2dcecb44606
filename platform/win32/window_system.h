#pragma once
// Internal state of the window layer, shared by its own sources only.
//
// One mutex guards every window, class and queue. It is never held while a
// window procedure, a timer procedure or the backend's event wait runs, so
// procedures may call back into the layer freely.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/raster/gdi_region.h"
#include "platform/raster/gdi_surface.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window.h"

namespace morvi::win32::detail {

using Lock = std::unique_lock<std::mutex>;
using KeyState = std::array<BYTE, 256>;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
    int windowCount = 0;
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    std::uint64_t due = 0;
    TIMERPROC procedure = nullptr;
};

struct InputMessage {
    MSG msg;
    std::optional<KeyState> keyState;  // the key state after a key event
    bool translatesToChar = true;      // false when text input brings its own characters
    LRESULT hitTest = 0;               // for mouse messages: the hit code of the target
};

struct ThreadQueue;

struct PendingSend {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool abandoned = false;
    bool notifyOnly = false;
    std::shared_ptr<ThreadQueue> sender;
    // Copies of what lParam points at for the messages the system carries by
    // value: a sender that gives up on its time-out may free its buffers while
    // the receiver still reads them.
    COPYDATASTRUCT copyData;
    std::vector<std::uint8_t> copiedBytes;
    std::string copiedText;
};

// A send to another thread's window; the data of WM_COPYDATA and
// WM_SETTINGCHANGE travels as copies the send owns.
std::shared_ptr<PendingSend> makePendingSend(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

struct ThreadQueue {
    DWORD threadId = 0;
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<InputMessage> input;
    std::deque<std::shared_ptr<PendingSend>> incomingSends;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    bool alive = true;
    bool waiting = false;          // blocked for messages: not hung
    std::uint64_t lastPumpNs = 0;  // monotonic; for hung detection
    int receivedSendDepth = 0;
    KeyState keyState{};  // as of the messages retrieved
    DWORD lastMessageTime = 0;
    POINT lastMessagePoint;
    // The last key message retrieved, to tell TranslateMessage whether text
    // input already brings its characters.
    MSG lastKeyMessage;
    bool lastKeyTranslates = true;
};

enum class ShowState { Normal, Minimized, Maximized };

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = nullptr;  // null for top-level windows
    HWND owner = nullptr;
    bool messageOnly = false;
    std::vector<HWND> children;  // z-order, topmost first
    RECT rect;                   // in the parent's client coordinates; screen for top-level
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    std::shared_ptr<ThreadQueue> queue;
    ShowState showState = ShowState::Normal;
    RECT normalRect;
    POINT minPosition{-1, -1};
    POINT maxPosition{-1, -1};
    bool restoreToMaximized = false;
    Region invalid;
    bool eraseNeeded = false;
    bool internalPaint = false;
    bool destroying = false;
    bool nonClientCreated = false;  // WM_NCCREATE accepted; WM_DESTROY is due at the end
    bool cloaked = false;
    bool acceptFiles = false;
    std::vector<HDC> openDcs;  // DCs handed out over the surface, released at destruction
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    GdiSurface surface;  // client pixels
    // Layered windows: shown only once they have a picture (UpdateLayeredWindow)
    // or constant attributes (SetLayeredWindowAttributes).
    bool layeredPicture = false;
    bool layeredAttributes = false;
    GdiSurface layeredPixels;
    BLENDFUNCTION blend;
    BYTE constantAlpha = 255;
    DWORD layeredFlags = 0;
    COLORREF colorKey = 0;
    UINT lastDpi = 96;
};

struct Monitor {
    RECT rect;
    RECT work;
    UINT dpi = 96;
};

struct MouseClick {
    HWND window = nullptr;
    UINT button = 0;  // WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN
    std::uint64_t time = 0;
    POINT point;
    bool armed = false;
};

struct PenState {
    bool known = false;
    DWORD flags = 0;
    POINT point;
    HWND target = nullptr;
    DWORD time = 0;
    UINT32 frame = 0;
};

struct DropRecord {
    std::vector<std::string> paths;
    POINT point;
};

struct System {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevels;                                  // z-order, topmost first
    std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
    ATOM nextAtom = 0xC000;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::uintptr_t nextHandle = 0x10000;
    DWORD nextThreadId = 1000;

    // Input state shared by the whole session.
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    POINT cursorPoint;
    HCURSOR cursor = nullptr;
    KeyState asyncKeys{};
    HWND mouseOver = nullptr;      // the window under the mouse (hit-tested, not captured)
    HWND trackingLeave = nullptr;  // window asking for WM_MOUSELEAVE
    MouseClick lastClick;
    std::map<UINT32, PenState> pens;

    std::vector<Monitor> monitors;
    bool dpiAwarenessSet = false;
    bool perMonitorAware = false;

    std::unordered_map<std::uintptr_t, DropRecord> drops;
    std::uintptr_t nextDrop = 0x1000;

    std::unique_ptr<Backend> backend;
    std::uint64_t hungThresholdMs = 5000;
};

// The one instance; created on first use and never destroyed, so that
// windows outliving static destruction do not touch a dead object.
System& sys();
// Must be called with the lock held.
Window* findWindow(HWND handle);
Window& windowOf(HWND handle);  // the handle must be valid
std::shared_ptr<ThreadQueue> currentQueueLocked();
std::shared_ptr<ThreadQueue> currentQueue();
DWORD currentThreadIdLocked();
bool ownedByCurrentThread(const Window& window);
Backend& backend();
std::uint64_t nowTick();  // backend tick, lock not needed
void wakeQueue(ThreadQueue& queue);

// Geometry helpers (lock held)
POINT clientOriginOnScreen(const Window& window);
RECT screenRectOf(const Window& window);
RECT clientRectOf(const Window& window);     // (0,0,w,h)
HWND rootOf(HWND window);                    // top-level ancestor
HWND rootOwnerOf(HWND window);               // last owner of the top-level ancestor
bool isVisibleLocked(const Window& window);  // this and every ancestor visible
bool isDescendantLocked(HWND ancestor, HWND window);
const Monitor& monitorForRectLocked(const RECT& rect);
int monitorIndexForRectLocked(const RECT& rect);

// Message plumbing
LRESULT callProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT sendLocked(Lock& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void postInputLocked(ThreadQueue& queue, InputMessage message, bool coalesceMove);
void postLocked(ThreadQueue& queue, const MSG& msg);
void removeMessagesForWindowLocked(HWND window);
void serveIncomingSends(Lock& lock, ThreadQueue& queue);

// Window management used across sources
void bringToTopLocked(HWND window);
void setActiveWindow(HWND window, WORD how);
void activateNextAfterLosing(HWND leaving);
void invalidateLocked(Window& window, const RECT* rect, bool erase, bool children);
void destroyThreadWindows(DWORD threadId);
void afterPresentableChange(HWND window);  // tells the backend (lock not held)
void resetInputStateLocked();
void dropTimersOfWindowLocked(HWND window);
// Lets the platform's settings-change broadcast reach the top-level windows
// as WM_SETTINGCHANGE.
void installSettingsChangeBroadcast();
std::string lowerAscii(std::string_view text);

// Surfaces and painting
void ensureSurfaceSizeLocked(Window& window);
void releaseWindowDcsLocked(Window& window);
LRESULT eraseWithClassBrush(HWND window, HDC dc);
// Pen input the window procedure left to the system becomes mouse input.
void promotePointerToMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The active tick in milliseconds as a DWORD message time.
DWORD messageTime();

}  // namespace morvi::win32::detail
