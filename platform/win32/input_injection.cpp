#include "platform/win32/input_injection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/drop_files.h"
#include "platform/win32/input.h"
#include "platform/win32/keyboard_layout.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

struct Hit {
    HWND window = nullptr;
    LRESULT code = HTNOWHERE;
};

bool shownOnScreenLocked(const Window& window) {
    if (window.messageOnly || !(window.style & WS_VISIBLE) || window.cloaked ||
        window.showState == ShowState::Minimized) {
        return false;
    }
    if (window.exStyle & WS_EX_LAYERED) {
        return window.layeredPicture || window.layeredAttributes;
    }
    return true;
}

// A layered window with per-pixel alpha lets clicks through where it is
// fully transparent, and WS_EX_TRANSPARENT layered windows everywhere.
bool transparentToInputLocked(const Window& window, POINT screen) {
    if (!(window.exStyle & WS_EX_LAYERED)) {
        return false;
    }
    if (window.exStyle & WS_EX_TRANSPARENT) {
        return true;
    }
    if (window.layeredPicture && (window.blend.AlphaFormat & AC_SRC_ALPHA)) {
        int x = screen.x - window.rect.left;
        int y = screen.y - window.rect.top;
        return alphaOf(window.layeredPixels.pixel(x, y)) == 0;
    }
    return false;
}

void collectUnderPointLocked(HWND handle, POINT screen, std::vector<HWND>& out) {
    Window* window = findWindow(handle);
    if (!window) {
        return;
    }
    for (HWND childHandle : window->children) {
        Window* child = findWindow(childHandle);
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) {
            continue;
        }
        RECT area = screenRectOf(*child);
        if (PtInRect(&area, screen)) {
            collectUnderPointLocked(childHandle, screen, out);
        }
    }
    out.push_back(handle);
}

std::vector<HWND> candidatesAtLocked(POINT screen) {
    std::vector<HWND> out;
    for (HWND top : sys().topLevels) {
        Window* window = findWindow(top);
        if (!window || !shownOnScreenLocked(*window) || (window->style & WS_DISABLED)) {
            continue;
        }
        RECT area = screenRectOf(*window);
        if (!PtInRect(&area, screen) || transparentToInputLocked(*window, screen)) {
            continue;
        }
        collectUnderPointLocked(top, screen, out);
    }
    return out;
}

// Asks each window under the point, topmost first, until one does not
// answer HTTRANSPARENT.
Hit hitTestAt(POINT screen) {
    std::vector<HWND> candidates;
    {
        Lock lock(sys().mutex);
        candidates = candidatesAtLocked(screen);
    }
    for (HWND candidate : candidates) {
        if (!IsWindow(candidate)) {
            continue;
        }
        LRESULT code = SendMessageW(candidate, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (code == HTTRANSPARENT) {
            continue;
        }
        return Hit{candidate, code};
    }
    return Hit{};
}

WPARAM mouseKeyFlagsLocked() {
    const KeyState& keys = sys().asyncKeys;
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (keys[VK_XBUTTON1] & 0x80) flags |= MK_XBUTTON1;
    if (keys[VK_XBUTTON2] & 0x80) flags |= MK_XBUTTON2;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

LPARAM clientPointLocked(HWND handle, POINT screen) {
    Window* window = findWindow(handle);
    POINT origin = window ? clientOriginOnScreen(*window) : POINT{};
    return MAKELPARAM(screen.x - origin.x, screen.y - origin.y);
}

void postMouseLocked(HWND target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT hit, bool coalesce) {
    Window* window = findWindow(target);
    if (!window) {
        return;
    }
    InputMessage input;
    input.msg = MSG{target, message, wParam, lParam, messageTime(), sys().cursorPoint};
    input.hitTest = hit;
    input.keyState = sys().asyncKeys;
    postInputLocked(*window->queue, std::move(input), coalesce);
}

void updateLeaveTrackingLocked(HWND over, LRESULT code) {
    HWND tracked = sys().trackingLeave;
    if (!tracked) {
        return;
    }
    if (tracked == over && code == HTCLIENT) {
        return;
    }
    sys().trackingLeave = nullptr;
    if (Window* window = findWindow(tracked)) {
        postLocked(*window->queue, MSG{tracked, WM_MOUSELEAVE, 0, 0, messageTime(), sys().cursorPoint});
    }
}

UINT buttonMessage(MouseButton button, bool down, bool nonClient) {
    UINT base = 0;
    switch (button) {
        case MouseButton::Left:
            base = WM_LBUTTONDOWN;
            break;
        case MouseButton::Right:
            base = WM_RBUTTONDOWN;
            break;
        case MouseButton::Middle:
            base = WM_MBUTTONDOWN;
            break;
        default:
            base = 0x020B;
            break;  // WM_XBUTTONDOWN
    }
    if (nonClient) {
        base = base - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
    }
    return down ? base : base + 1;
}

int buttonKey(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return VK_LBUTTON;
        case MouseButton::Right:
            return VK_RBUTTON;
        case MouseButton::Middle:
            return VK_MBUTTON;
        case MouseButton::X1:
            return VK_XBUTTON1;
        default:
            return VK_XBUTTON2;
    }
}

// Both the sided key and the key without side follow a modifier.
void setKeyDownLocked(KeyState& keys, int vk, bool down) {
    auto set = [&](int key) {
        BYTE& state = keys[static_cast<size_t>(key)];
        if (down && !(state & 0x80)) {
            state ^= 0x01;  // the toggle flips on every press
        }
        state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
    };
    set(vk);
    auto pair = [&](int generic, int left, int right) {
        if (vk == generic) {
            set(left);
        } else if (vk == left || vk == right) {
            bool anyDown = (keys[static_cast<size_t>(left)] & 0x80) || (keys[static_cast<size_t>(right)] & 0x80);
            BYTE& state = keys[static_cast<size_t>(generic)];
            state = static_cast<BYTE>(anyDown ? (state | 0x80) : (state & ~0x80));
        }
    };
    pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    pair(VK_MENU, VK_LMENU, VK_RMENU);
}

int genericKey(int vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL:
            return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU:
            return VK_MENU;
        default:
            return vk;
    }
}

void postKeyboardLocked(HWND target, UINT message, WPARAM wParam, LPARAM lParam, bool translates) {
    Window* window = findWindow(target);
    if (!window) {
        return;
    }
    InputMessage input;
    input.msg = MSG{target, message, wParam, lParam, messageTime(), sys().cursorPoint};
    input.keyState = sys().asyncKeys;
    input.translatesToChar = translates;
    postInputLocked(*window->queue, std::move(input), false);
}

}  // namespace

HWND WindowFromPoint(POINT point) { return hitTestAt(point).window; }

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
    Lock lock(sys().mutex);
    Window* window = findWindow(parent);
    if (!window) {
        return nullptr;
    }
    RECT client = clientRectOf(*window);
    if (!PtInRect(&client, clientPoint)) {
        return nullptr;
    }
    for (HWND childHandle : window->children) {
        Window* child = findWindow(childHandle);
        if (child && PtInRect(&child->rect, clientPoint)) {
            return childHandle;
        }
    }
    return parent;
}

void injectMouseMove(int x, int y) {
    POINT screen{x, y};
    {
        Lock lock(sys().mutex);
        sys().cursorPoint = screen;
    }
    Hit hit = hitTestAt(screen);
    Lock lock(sys().mutex);
    updateLeaveTrackingLocked(hit.window, hit.code);
    sys().mouseOver = hit.window;
    HWND capture = sys().capture;
    if (capture && findWindow(capture)) {
        postMouseLocked(capture, WM_MOUSEMOVE, mouseKeyFlagsLocked(), clientPointLocked(capture, screen), HTCLIENT,
                        true);
        return;
    }
    if (!hit.window) {
        return;
    }
    if (hit.code == HTCLIENT) {
        postMouseLocked(hit.window, WM_MOUSEMOVE, mouseKeyFlagsLocked(), clientPointLocked(hit.window, screen),
                        hit.code, true);
    } else {
        postMouseLocked(hit.window, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit.code), MAKELPARAM(screen.x, screen.y),
                        hit.code, true);
    }
}

// Moves the pointer as the device would, so hover, leave tracking and
// WM_MOUSEMOVE follow it.
BOOL SetCursorPos(int x, int y) {
    injectMouseMove(x, y);
    return 1;
}

void injectMouseButton(MouseButton button, bool down) {
    POINT screen;
    HWND capture = nullptr;
    {
        Lock lock(sys().mutex);
        setKeyDownLocked(sys().asyncKeys, buttonKey(button), down);
        screen = sys().cursorPoint;
        capture = sys().capture;
        if (capture && !findWindow(capture)) {
            capture = nullptr;
        }
    }
    Hit hit = capture ? Hit{capture, HTCLIENT} : hitTestAt(screen);
    Lock lock(sys().mutex);
    if (!hit.window || !findWindow(hit.window)) {
        return;
    }
    bool client = capture || hit.code == HTCLIENT;
    UINT message = buttonMessage(button, down, !client);
    WPARAM wParam = client ? mouseKeyFlagsLocked() : static_cast<WPARAM>(hit.code);
    if (button == MouseButton::X1 || button == MouseButton::X2) {
        wParam = MAKEWPARAM(static_cast<int>(LOWORD(wParam)), button == MouseButton::X1 ? 1 : 2);
    }
    LPARAM lParam = client ? clientPointLocked(hit.window, screen) : MAKELPARAM(screen.x, screen.y);
    if (down && client && button != MouseButton::X1 && button != MouseButton::X2) {
        Window& window = windowOf(hit.window);
        MouseClick& last = sys().lastClick;
        std::uint64_t now = nowTick();
        // Half of SM_CXDOUBLECLK / SM_CYDOUBLECLK (4 pixels) either way.
        constexpr int slopX = 2;
        constexpr int slopY = 2;
        bool isDouble = (window.windowClass->style & CS_DBLCLKS) && last.armed && last.window == hit.window &&
                        last.button == message && now - last.time <= GetDoubleClickTime() &&
                        std::abs(screen.x - last.point.x) <= slopX && std::abs(screen.y - last.point.y) <= slopY;
        if (isDouble) {
            message += 2;  // WM_xBUTTONDBLCLK
            last = MouseClick{};
        } else {
            last = MouseClick{hit.window, message, now, screen, true};
        }
    }
    postMouseLocked(hit.window, message, wParam, lParam, hit.code, false);
}

void injectMouseWheel(int delta, bool horizontal) {
    POINT screen;
    HWND capture = nullptr;
    {
        Lock lock(sys().mutex);
        screen = sys().cursorPoint;
        capture = sys().capture;
    }
    HWND target = capture;
    if (!target) {
        target = hitTestAt(screen).window;
    }
    Lock lock(sys().mutex);
    if (!target || !findWindow(target)) {
        return;
    }
    WPARAM wParam = MAKEWPARAM(static_cast<int>(mouseKeyFlagsLocked()), delta);
    postMouseLocked(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.x, screen.y),
                    HTCLIENT, false);
}

void injectKey(int virtualKey, bool down, bool producesCharacters) {
    if (virtualKey <= 0 || virtualKey > 254) {
        return;
    }
    Lock lock(sys().mutex);
    KeyState& keys = sys().asyncKeys;
    bool wasDown = (keys[static_cast<size_t>(virtualKey)] & 0x80) != 0;
    setKeyDownLocked(keys, virtualKey, down);
    bool alt = (keys[VK_MENU] & 0x80) != 0;
    bool control = (keys[VK_CONTROL] & 0x80) != 0;
    HWND focus = sys().focus;
    HWND target = focus && findWindow(focus) ? focus : sys().active;
    if (!target || !findWindow(target)) {
        return;
    }
    int generic = genericKey(virtualKey);
    bool altContext = alt || (generic == VK_MENU && !down);
    // With Alt held (and not Ctrl, which makes AltGr combinations), F10, or
    // no focus at all, keys arrive as system keys.
    bool system = (altContext && !control) || virtualKey == VK_F10 || !focus;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    const KeyInfo* info = keyInfoByVirtualKey(virtualKey);
    LPARAM lParam = 1;
    if (info) {
        lParam |= static_cast<LPARAM>(info->scanCode) << 16;
        if (info->extended) lParam |= LPARAM{1} << 24;
    }
    if (altContext && !control) lParam |= LPARAM{1} << 29;
    if (wasDown || !down) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= LPARAM{1} << 31;
    postKeyboardLocked(target, message, static_cast<WPARAM>(generic), static_cast<LPARAM>(static_cast<DWORD>(lParam)),
                       producesCharacters);
}

void injectCharacters(std::string_view utf8) {
    std::vector<WORD> units;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        unsigned codePoint = 0xFFFD;
        size_t length = 1;
        if (lead < 0x80) {
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            length = 0;
        }
        bool valid = length > 0 && i + length <= utf8.size();
        for (size_t k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr unsigned kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || codePoint < kMinimum[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            codePoint = 0xFFFD;
            length = 1;
        }
        i += length;
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<WORD>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<WORD>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<WORD>(codePoint));
        }
    }
    Lock lock(sys().mutex);
    HWND target = sys().focus;
    if (!target || !findWindow(target)) {
        return;
    }
    for (WORD unit : units) {
        postKeyboardLocked(target, WM_CHAR, unit, 1, false);
    }
}

void injectPen(const PenSample& sample) {
    if (sample.pointerId <= 1 || sample.pointerId > 0xFFFF) {
        return;  // 1 is the mouse; pointer numbers fit the low word of wParam
    }
    HWND target = nullptr;
    HWND previousTarget = nullptr;
    bool wasInContact = false;
    bool known = false;
    {
        Lock lock(sys().mutex);
        auto it = sys().pens.find(sample.pointerId);
        known = it != sys().pens.end();
        if (known) {
            wasInContact = (it->second.flags & POINTER_FLAG_INCONTACT) != 0;
            previousTarget = findWindow(it->second.target) ? it->second.target : nullptr;
            // A pen in contact keeps delivering to the window it touched down on.
            if (wasInContact) {
                target = previousTarget;
            }
        }
    }
    if (!target && !(wasInContact && !sample.inContact)) {
        target = hitTestAt(sample.point).window;
    }
    if (!target && wasInContact) {
        target = previousTarget;
    }
    Lock lock(sys().mutex);
    PenState& pen = sys().pens[sample.pointerId];
    DWORD flags = POINTER_FLAG_PRIMARY;
    if (sample.inRange) flags |= POINTER_FLAG_INRANGE;
    if (sample.inContact) flags |= POINTER_FLAG_INCONTACT | POINTER_FLAG_FIRSTBUTTON;
    if (sample.barrelButton) flags |= POINTER_FLAG_SECONDBUTTON;
    if (!known) flags |= POINTER_FLAG_NEW;
    pen.known = true;
    pen.point = sample.point;
    pen.target = target;
    pen.time = messageTime();
    pen.frame++;
    auto post = [&](HWND to, UINT message, DWORD messageFlags) {
        if (!to || !findWindow(to)) {
            return;
        }
        WPARAM wParam = MAKEWPARAM(static_cast<int>(sample.pointerId), static_cast<int>(messageFlags & 0xFFFF));
        InputMessage input;
        input.msg = MSG{to, message, wParam, MAKELPARAM(sample.point.x, sample.point.y), pen.time, sample.point};
        input.hitTest = HTCLIENT;
        postInputLocked(*windowOf(to).queue, std::move(input), false);
    };
    // Hovering from one window to another leaves the first and enters the second.
    if (!wasInContact && previousTarget != target) {
        post(previousTarget, WM_POINTERLEAVE, flags);
    }
    if (sample.inRange && (!known || (!wasInContact && previousTarget != target))) {
        post(target, WM_POINTERENTER, flags);
    }
    UINT message = WM_POINTERUPDATE;
    if (sample.inContact && !wasInContact) {
        message = WM_POINTERDOWN;
        flags |= POINTER_FLAG_DOWN;
    } else if (!sample.inContact && wasInContact) {
        message = WM_POINTERUP;
        flags |= POINTER_FLAG_UP;
    } else {
        flags |= POINTER_FLAG_UPDATE;
    }
    pen.flags = flags;
    if (sample.inRange || message != WM_POINTERUPDATE) {
        post(target, message, flags);
    }
    if (!sample.inRange) {
        post(target, WM_POINTERLEAVE, flags & ~POINTER_FLAG_INRANGE);
        sys().pens.erase(sample.pointerId);
    }
}

namespace detail {

void promotePointerToMouse(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    bool barrel = (HIWORD(wParam) & POINTER_FLAG_SECONDBUTTON) != 0;
    MouseButton button = barrel ? MouseButton::Right : MouseButton::Left;
    injectMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (message == WM_POINTERDOWN) {
        injectMouseButton(button, true);
    } else if (message == WM_POINTERUP) {
        injectMouseButton(button, false);
    }
}

}  // namespace detail

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    UINT message = msg->message;
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN && message != WM_KEYUP && message != WM_SYSKEYUP) {
        return 0;
    }
    if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        return 1;
    }
    Lock lock(sys().mutex);
    auto queue = currentQueueLocked();
    const MSG& last = queue->lastKeyMessage;
    if (!queue->lastKeyTranslates && last.hwnd == msg->hwnd && last.message == msg->message &&
        last.wParam == msg->wParam && last.lParam == msg->lParam && last.time == msg->time) {
        return 1;
    }
    unsigned character = characterOfKey(static_cast<int>(msg->wParam), queue->keyState.data());
    if (character == 0) {
        return 1;
    }
    UINT charMessage = message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character is the next message the thread retrieves.
    queue->posted.push_front(MSG{msg->hwnd, charMessage, character, msg->lParam, msg->time, msg->pt});
    wakeQueue(*queue);
    return 1;
}

// ---- Dropped files

void DragAcceptFiles(HWND handle, BOOL accept) {
    Lock lock(sys().mutex);
    if (Window* window = findWindow(handle)) {
        window->acceptFiles = accept != 0;
        if (accept)
            window->exStyle |= WS_EX_ACCEPTFILES;
        else
            window->exStyle &= ~WS_EX_ACCEPTFILES;
    }
}

bool injectDroppedFiles(POINT point, const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return false;
    }
    HWND target = hitTestAt(point).window;
    Lock lock(sys().mutex);
    Window* window = findWindow(target);
    while (window && !(window->exStyle & WS_EX_ACCEPTFILES)) {
        window = window->parent ? findWindow(window->parent) : nullptr;
    }
    if (!window) {
        return false;
    }
    POINT origin = clientOriginOnScreen(*window);
    std::uintptr_t key = sys().nextDrop;
    sys().nextDrop += 4;
    sys().drops[key] = DropRecord{paths, POINT{point.x - origin.x, point.y - origin.y}};
    postLocked(*window->queue, MSG{window->handle, WM_DROPFILES, key, 0, messageTime(), point});
    return true;
}

UINT DragQueryFileW(HDROP drop, UINT index, char* buffer, UINT bufferSize) {
    Lock lock(sys().mutex);
    auto it = sys().drops.find(reinterpret_cast<std::uintptr_t>(drop));
    if (it == sys().drops.end()) {
        return 0;
    }
    const auto& paths = it->second.paths;
    if (index == 0xFFFFFFFF) {
        return static_cast<UINT>(paths.size());
    }
    if (index >= paths.size()) {
        return 0;
    }
    const std::string& path = paths[index];
    if (!buffer || bufferSize == 0) {
        return static_cast<UINT>(path.size());
    }
    size_t length = std::min(path.size(), static_cast<size_t>(bufferSize - 1));
    // Never leave half a UTF-8 sequence at the end of a cut path.
    while (length > 0 && length < path.size() && (static_cast<unsigned char>(path[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    Lock lock(sys().mutex);
    auto it = sys().drops.find(reinterpret_cast<std::uintptr_t>(drop));
    if (it == sys().drops.end() || !point) {
        return 0;
    }
    *point = it->second.point;
    return 1;
}

void DragFinish(HDROP drop) {
    Lock lock(sys().mutex);
    sys().drops.erase(reinterpret_cast<std::uintptr_t>(drop));
}

}  // namespace morvi::win32
