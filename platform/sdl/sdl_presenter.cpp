#include "platform/sdl/sdl_presenter.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/win32/backend.h"
#include "platform/win32/composition.h"
#include "platform/win32/input.h"
#include "platform/win32/input_injection.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

// A part of the screen to present again; none stands for a whole window.
using ChangedArea = std::optional<RECT>;

void addChange(std::map<HWND, ChangedArea>& changes, HWND handle, const ChangedArea& area) {
    auto [it, fresh] = changes.try_emplace(handle, area);
    if (fresh || !it->second) return;
    if (!area) {
        it->second.reset();
        return;
    }
    RECT& sum = *it->second;
    if (area->right <= area->left || area->bottom <= area->top) return;
    if (sum.right <= sum.left || sum.bottom <= sum.top) {
        sum = *area;
        return;
    }
    sum = RECT{std::min(sum.left, area->left), std::min(sum.top, area->top), std::max(sum.right, area->right),
               std::max(sum.bottom, area->bottom)};
}

struct Presented {
    SDL_Window* window = nullptr;
    GdiSurface frame;  // the composed picture, for window surfaces of another pixel format
    // The window surface last presented to: a new one (after a resize) holds
    // nothing yet and is composed whole.
    const SDL_Surface* lastSurface = nullptr;
    int lastWidth = 0;
    int lastHeight = 0;
    RECT applied{};
    std::string title;
    DWORD style = 0;
    bool shown = false;
    bool fullScreen = false;
    bool topmost = false;
    bool active = false;
    ShowState state = ShowState::Normal;
};

// What the presenter needs to know about a layer window, read under the
// layer's lock.
struct WindowFacts {
    bool exists = false;
    bool presentable = false;  // an unowned top-level window
    HWND rootOwner = nullptr;
    std::string title;
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = false;
    bool cloaked = false;
    ShowState state = ShowState::Normal;
    bool coversMonitor = false;
    bool active = false;  // the active window is this one or one it owns
};

WindowFacts factsOf(HWND handle) {
    WindowFacts facts;
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        return facts;
    }
    facts.exists = true;
    facts.presentable = !window->parent && !window->owner && !window->messageOnly;
    facts.rootOwner = rootOwnerOf(handle);
    facts.title = window->text;
    facts.rect = window->rect;
    facts.style = window->style;
    facts.exStyle = window->exStyle;
    facts.visible = (window->style & WS_VISIBLE) != 0;
    facts.cloaked = window->cloaked;
    facts.state = window->showState;
    facts.active = sys().active && rootOwnerOf(sys().active) == handle;
    const Monitor& monitor = monitorForRectLocked(window->rect);
    facts.coversMonitor = !(window->style & WS_CAPTION) && window->rect.left == monitor.rect.left &&
                          window->rect.top == monitor.rect.top && window->rect.right == monitor.rect.right &&
                          window->rect.bottom == monitor.rect.bottom;
    return facts;
}

class SdlPresenter final : public Backend {
public:
    SdlPresenter() : thread_(std::this_thread::get_id()), wakeEvent_(SDL_RegisterEvents(1)) { readMonitors(); }

    ~SdlPresenter() override;
    void closeAll() {
        for (auto& [handle, presented] : presented_) {
            SDL_DestroyWindow(presented.window);
        }
        for (auto& [id, cursor] : cursors_) {
            SDL_FreeCursor(cursor);
        }
        presented_.clear();
        cursors_.clear();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* name() const override { return "sdl"; }
    std::uint64_t tickCount() override { return platform::tickCount64(); }
    bool clockIsVirtual() const override { return false; }

    void waitForMessages(std::unique_lock<std::mutex>& lock, ThreadQueue& queue, std::int64_t timeoutMs) override {
        if (!onPresenterThread()) {
            Backend::waitForMessages(lock, queue, timeoutMs);
            return;
        }
        lock.unlock();
        flushPending();
        int timeout = timeoutMs < 0 ? 250 : static_cast<int>(std::min<std::int64_t>(timeoutMs, 250));
        // Waits for an SDL event without taking it; posts from other threads
        // push a wake-up event. The bounded wait also notices cross-thread
        // sends that arrived without one.
        SDL_WaitEventTimeout(nullptr, timeout);
        lock.lock();
    }

    void wake(ThreadQueue& queue) override {
        Backend::wake(queue);
        if (queue.threadId == presenterThreadId_ && !wakePending_.exchange(true)) {
            SDL_Event event{};
            event.type = wakeEvent_;
            SDL_PushEvent(&event);
        }
    }

    void pollEvents() override {
        if (!onPresenterThread() || polling_) {
            return;
        }
        polling_ = true;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handleEvent(event);
        }
        flushPending();
        polling_ = false;
    }

    void windowChanged(HWND handle) override {
        std::lock_guard lock(pendingMutex_);
        pendingSync_.insert(handle);
    }
    void windowDestroyed(HWND handle) override {
        std::lock_guard lock(pendingMutex_);
        pendingSync_.insert(handle);
    }
    void windowPainted(HWND handle, const RECT* screenArea) override {
        std::lock_guard lock(pendingMutex_);
        addChange(pendingPresent_, handle, screenArea ? ChangedArea(*screenArea) : std::nullopt);
    }
    void cursorChanged(HCURSOR cursor) override {
        std::lock_guard lock(pendingMutex_);
        pendingCursor_ = cursor;
        cursorDirty_ = true;
    }

    void setPresenterThreadId(DWORD id) { presenterThreadId_ = id; }

    std::uint32_t windowIdOf(HWND handle) {
        if (!onPresenterThread()) {
            return 0;
        }
        flushPending();
        auto it = presented_.find(handle);
        return it == presented_.end() ? 0 : SDL_GetWindowID(it->second.window);
    }

    std::optional<std::uint32_t> presentedPixel(HWND handle, int x, int y) {
        if (!onPresenterThread()) {
            return std::nullopt;
        }
        flushPending();
        auto it = presented_.find(handle);
        if (it == presented_.end()) {
            return std::nullopt;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(it->second.window);
        if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
            return std::nullopt;
        }
        SDL_LockSurface(surface);
        const auto* row =
            static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        Uint32 raw = 0;
        std::memcpy(&raw, row + static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel,
                    std::min<int>(4, surface->format->BytesPerPixel));
        SDL_UnlockSurface(surface);
        Uint8 r, g, b, a;
        SDL_GetRGBA(raw, surface->format, &r, &g, &b, &a);
        return makeArgb(a, r, g, b);
    }

private:
    bool onPresenterThread() const { return std::this_thread::get_id() == thread_; }

    void readMonitors() {
        std::vector<Monitor> monitors;
        int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect bounds;
            SDL_Rect usable;
            if (SDL_GetDisplayBounds(i, &bounds) != 0) {
                continue;
            }
            if (SDL_GetDisplayUsableBounds(i, &usable) != 0) {
                usable = bounds;
            }
            float dpi = 96.0f;
            if (SDL_GetDisplayDPI(i, &dpi, nullptr, nullptr) != 0 || !(dpi >= 48.0f && dpi <= 960.0f)) {
                dpi = 96.0f;
            }
            Monitor monitor;
            monitor.rect = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
            monitor.work = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
            monitor.dpi = static_cast<UINT>(std::lround(dpi));
            monitors.push_back(monitor);
        }
        if (monitors.empty()) {
            return;
        }
        Lock lock(sys().mutex);
        sys().monitors = std::move(monitors);
    }

    HWND windowOfId(Uint32 id) const {
        for (const auto& [handle, presented] : presented_) {
            if (SDL_GetWindowID(presented.window) == id) {
                return handle;
            }
        }
        return nullptr;
    }

    POINT screenPoint(HWND handle, int x, int y) {
        RECT rect{};
        GetWindowRect(handle, &rect);
        return POINT{rect.left + x, rect.top + y};
    }

    static bool modifierHeld() {
        SDL_Keymod mods = SDL_GetModState();
        return (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
    }

    static bool printableWithoutModifiers(int vk) {
        return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE ||
               (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_7) ||
               (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && vk != VK_SEPARATOR);
    }

    static MouseButton buttonOf(Uint8 button) {
        switch (button) {
            case SDL_BUTTON_RIGHT:
                return MouseButton::Right;
            case SDL_BUTTON_MIDDLE:
                return MouseButton::Middle;
            case SDL_BUTTON_X1:
                return MouseButton::X1;
            case SDL_BUTTON_X2:
                return MouseButton::X2;
            default:
                return MouseButton::Left;
        }
    }

    void handleWindowEvent(const SDL_WindowEvent& event) {
        HWND handle = windowOfId(event.windowID);
        if (!handle) {
            return;
        }
        Presented& presented = presented_[handle];
        switch (event.event) {
            case SDL_WINDOWEVENT_CLOSE:
                PostMessageW(handle, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_MOVED:
                if (presented.state == ShowState::Normal || presented.state == ShowState::Maximized) {
                    int width = presented.applied.right - presented.applied.left;
                    int height = presented.applied.bottom - presented.applied.top;
                    presented.applied = RECT{event.data1, event.data2, event.data1 + width, event.data2 + height};
                    SetWindowPos(handle, nullptr, event.data1, event.data2, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (presented.state != ShowState::Minimized && event.data1 > 0 && event.data2 > 0) {
                    presented.applied.right = presented.applied.left + event.data1;
                    presented.applied.bottom = presented.applied.top + event.data2;
                    SetWindowPos(handle, nullptr, 0, 0, event.data1, event.data2,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    markPresent(handle);
                }
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                presented.state = ShowState::Minimized;
                if (!IsIconic(handle)) {
                    ShowWindow(handle, SW_MINIMIZE);
                }
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                presented.state = ShowState::Maximized;
                if (!IsZoomed(handle)) {
                    ShowWindow(handle, SW_SHOWMAXIMIZED);
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (IsIconic(handle) || IsZoomed(handle)) {
                    presented.state = ShowState::Normal;
                    ShowWindow(handle, SW_RESTORE);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                SetForegroundWindow(handle);
                break;
            case SDL_WINDOWEVENT_LEAVE:
                // Far outside every monitor: the layer sees the mouse leave.
                injectMouseMove(-1000000, -1000000);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                markPresent(handle);
                break;
            default:
                break;
        }
    }

    void handleEvent(const SDL_Event& event) {
        if (event.type == wakeEvent_) {
            wakePending_ = false;
            return;
        }
        switch (event.type) {
            case SDL_WINDOWEVENT:
                handleWindowEvent(event.window);
                break;
            case SDL_MOUSEMOTION: {
                if (HWND handle = windowOfId(event.motion.windowID)) {
                    POINT p = screenPoint(handle, event.motion.x, event.motion.y);
                    injectMouseMove(p.x, p.y);
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (HWND handle = windowOfId(event.button.windowID)) {
                    POINT p = screenPoint(handle, event.button.x, event.button.y);
                    injectMouseMove(p.x, p.y);
                    injectMouseButton(buttonOf(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                float vertical = event.wheel.preciseY;
                float horizontal = event.wheel.preciseX;
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                    vertical = -vertical;
                    horizontal = -horizontal;
                }
                if (vertical != 0.0f) {
                    injectMouseWheel(static_cast<int>(std::lround(vertical * WHEEL_DELTA)), false);
                }
                if (horizontal != 0.0f) {
                    injectMouseWheel(static_cast<int>(std::lround(horizontal * WHEEL_DELTA)), true);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int vk = virtualKeyOfScancode(event.key.keysym.scancode);
                if (vk != 0) {
                    // Printable keys get their characters from text input, which
                    // knows the real layout; the others are translated by the layer.
                    bool producesCharacters = modifierHeld() || !printableWithoutModifiers(vk);
                    injectKey(vk, event.type == SDL_KEYDOWN, producesCharacters);
                }
                break;
            }
            case SDL_TEXTINPUT:
                if (!modifierHeld()) {
                    injectCharacters(event.text.text);
                }
                break;
            case SDL_DROPBEGIN:
                droppedPaths_.clear();
                inDrop_ = true;
                break;
            case SDL_DROPFILE:
                if (event.drop.file) {
                    droppedPaths_.emplace_back(event.drop.file);
                    SDL_free(event.drop.file);
                }
                if (!inDrop_) {
                    deliverDrop(event.drop.windowID);
                }
                break;
            case SDL_DROPCOMPLETE:
                inDrop_ = false;
                deliverDrop(event.drop.windowID);
                break;
            default:
                break;
        }
    }

    void deliverDrop(Uint32 windowId) {
        if (droppedPaths_.empty()) {
            return;
        }
        POINT point{};
        GetCursorPos(&point);
        HWND handle = windowOfId(windowId);
        if (handle) {
            RECT rect{};
            GetWindowRect(handle, &rect);
            if (!PtInRect(&rect, point)) {
                point = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
            }
        }
        injectDroppedFiles(point, droppedPaths_);
        droppedPaths_.clear();
    }

    void markPresent(HWND handle) {
        std::lock_guard lock(pendingMutex_);
        addChange(pendingPresent_, handle, std::nullopt);
    }

    void flushPending() {
        std::set<HWND> syncs;
        std::map<HWND, ChangedArea> presents;
        std::optional<HCURSOR> cursor;
        {
            std::lock_guard lock(pendingMutex_);
            syncs.swap(pendingSync_);
            presents.swap(pendingPresent_);
            if (cursorDirty_) {
                cursor = pendingCursor_;
                cursorDirty_ = false;
            }
        }
        std::set<HWND> roots;
        for (HWND handle : syncs) {
            WindowFacts facts = factsOf(handle);
            if (!facts.exists && !presented_.count(handle)) {
                // A destroyed pop-up: its owner is no longer known, so every
                // presented window is shown afresh.
                for (const auto& [root, unused] : presented_) {
                    addChange(presents, root, std::nullopt);
                }
                continue;
            }
            roots.insert(facts.exists && !facts.presentable ? facts.rootOwner : handle);
        }
        for (HWND handle : roots) {
            sync(handle, factsOf(handle));
            addChange(presents, handle, std::nullopt);
        }
        // Owned pop-ups are composed into the window of their root owner.
        std::map<HWND, ChangedArea> targets;
        for (const auto& [handle, area] : presents) {
            WindowFacts facts = factsOf(handle);
            if (facts.exists && facts.rootOwner) {
                addChange(targets, facts.rootOwner, area);
            }
        }
        for (const auto& [target, area] : targets) {
            present(target, area);
        }
        if (cursor) {
            applyCursor(*cursor);
        }
    }

    void sync(HWND handle, const WindowFacts& facts) {
        auto it = presented_.find(handle);
        if (!facts.exists) {
            if (it != presented_.end()) {
                SDL_DestroyWindow(it->second.window);
                presented_.erase(it);
            }
            return;
        }
        int width = std::max(1, static_cast<int>(facts.rect.right - facts.rect.left));
        int height = std::max(1, static_cast<int>(facts.rect.bottom - facts.rect.top));
        if (it == presented_.end()) {
            Uint32 flags = SDL_WINDOW_HIDDEN;
            if (facts.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
            if ((facts.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
            if (facts.exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
            if (facts.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            RECT at = facts.state == ShowState::Normal ? facts.rect
                                                       : RECT{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 0, 0};
            SDL_Window* window = SDL_CreateWindow(facts.title.c_str(), at.left, at.top, width, height, flags);
            if (!window) {
                return;
            }
            Presented created;
            created.window = window;
            created.applied = facts.rect;
            created.title = facts.title;
            created.style = facts.style;
            created.topmost = (facts.exStyle & WS_EX_TOPMOST) != 0;
            it = presented_.emplace(handle, std::move(created)).first;
        }
        Presented& presented = it->second;
        SDL_Window* window = presented.window;
        if (presented.title != facts.title) {
            SDL_SetWindowTitle(window, facts.title.c_str());
            presented.title = facts.title;
        }
        if (presented.style != facts.style) {
            SDL_SetWindowBordered(window, (facts.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
            SDL_SetWindowResizable(window, (facts.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
            presented.style = facts.style;
        }
        bool topmost = (facts.exStyle & WS_EX_TOPMOST) != 0;
        if (presented.topmost != topmost) {
            SDL_SetWindowAlwaysOnTop(window, topmost ? SDL_TRUE : SDL_FALSE);
            presented.topmost = topmost;
        }
        bool show = facts.visible && !facts.cloaked;
        if (!show) {
            if (presented.shown) {
                SDL_HideWindow(window);
                presented.shown = false;
            }
            return;
        }
        bool wantFullScreen = facts.state == ShowState::Normal && facts.coversMonitor;
        if (wantFullScreen != presented.fullScreen) {
            SDL_SetWindowFullscreen(window, wantFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            presented.fullScreen = wantFullScreen;
        }
        if (facts.state == ShowState::Normal && !wantFullScreen) {
            if (presented.state != ShowState::Normal) {
                SDL_RestoreWindow(window);
            }
            const RECT& applied = presented.applied;
            if (applied.left != facts.rect.left || applied.top != facts.rect.top) {
                SDL_SetWindowPosition(window, facts.rect.left, facts.rect.top);
            }
            if (applied.right - applied.left != width || applied.bottom - applied.top != height) {
                SDL_SetWindowSize(window, width, height);
            }
            presented.applied = facts.rect;
        }
        if (!presented.shown) {
            SDL_ShowWindow(window);
            presented.shown = true;
        }
        if (facts.active && !presented.active) {
            SDL_RaiseWindow(window);
        }
        presented.active = facts.active;
        if (facts.state == ShowState::Maximized && presented.state != ShowState::Maximized) {
            SDL_MaximizeWindow(window);
        } else if (facts.state == ShowState::Minimized && presented.state != ShowState::Minimized) {
            SDL_MinimizeWindow(window);
        }
        presented.state = facts.state;
    }

    void present(HWND handle, const ChangedArea& changed) {
        auto it = presented_.find(handle);
        if (it == presented_.end() || !it->second.shown) {
            return;
        }
        RECT rect{};
        if (!GetWindowRect(handle, &rect) || IsIconic(handle)) {
            return;
        }
        Presented& presented = it->second;
        SDL_Surface* surface = SDL_GetWindowSurface(presented.window);
        if (!surface) {
            return;
        }
        const RECT whole{rect.left, rect.top, rect.left + surface->w, rect.top + surface->h};
        RECT part = whole;
        const bool sameSurface =
            presented.lastSurface == surface && presented.lastWidth == surface->w && presented.lastHeight == surface->h;
        if (changed && sameSurface && !IntersectRect(&part, &*changed, &whole)) {
            return;  // nothing of this window changed
        }
        const int x = part.left - whole.left;
        const int y = part.top - whole.top;
        const int width = part.right - part.left;
        const int height = part.bottom - part.top;
        SDL_LockSurface(surface);
        auto* firstRow = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        // A 32-bit surface whose colour bits match the layer's pixels (the usual
        // case) takes the composed picture directly; others get a converted copy
        // of a frame kept between presents.
        const Uint32 format = surface->format->format;
        if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
            GdiSurface target =
                GdiSurface::borrow(reinterpret_cast<std::uint32_t*>(firstRow) + x, width, height, surface->pitch);
            composeScreenAreaInto(target, part, handle);
        } else {
            GdiSurface& frame = presented.frame;
            if (frame.width() != surface->w || frame.height() != surface->h) {
                frame = GdiSurface::allocateForOverwrite(surface->w, surface->h);
            }
            if (!frame.empty()) {
                GdiSurface view = GdiSurface::borrow(frame.row(y) + x, width, height, frame.strideBytes());
                composeScreenAreaInto(view, part, handle);
                SDL_ConvertPixels(
                    width, height, SDL_PIXELFORMAT_ARGB8888, view.row(0), static_cast<int>(view.strideBytes()), format,
                    firstRow + static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel, surface->pitch);
            }
        }
        SDL_UnlockSurface(surface);
        const SDL_Rect area{x, y, width, height};
        SDL_UpdateWindowSurfaceRects(presented.window, &area, 1);
        presented.lastSurface = surface;
        presented.lastWidth = surface->w;
        presented.lastHeight = surface->h;
    }

    void applyCursor(HCURSOR cursor) {
        int id = systemCursorId(cursor);
        SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
        switch (id) {
            case 32513:
                kind = SDL_SYSTEM_CURSOR_IBEAM;
                break;
            case 32514:
                kind = SDL_SYSTEM_CURSOR_WAIT;
                break;
            case 32515:
                kind = SDL_SYSTEM_CURSOR_CROSSHAIR;
                break;
            case 32642:
                kind = SDL_SYSTEM_CURSOR_SIZENWSE;
                break;
            case 32643:
                kind = SDL_SYSTEM_CURSOR_SIZENESW;
                break;
            case 32644:
                kind = SDL_SYSTEM_CURSOR_SIZEWE;
                break;
            case 32645:
                kind = SDL_SYSTEM_CURSOR_SIZENS;
                break;
            case 32646:
                kind = SDL_SYSTEM_CURSOR_SIZEALL;
                break;
            case 32648:
                kind = SDL_SYSTEM_CURSOR_NO;
                break;
            case 32649:
                kind = SDL_SYSTEM_CURSOR_HAND;
                break;
            default:
                break;
        }
        if (!cursor) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_ShowCursor(SDL_ENABLE);
        SDL_Cursor*& made = cursors_[kind];
        if (!made) {
            made = SDL_CreateSystemCursor(kind);
        }
        if (made) {
            SDL_SetCursor(made);
        }
    }

    std::thread::id thread_;
    DWORD presenterThreadId_ = 0;
    Uint32 wakeEvent_;
    std::atomic<bool> wakePending_{false};
    bool polling_ = false;
    std::map<HWND, Presented> presented_;
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
    std::mutex pendingMutex_;
    std::set<HWND> pendingSync_;
    std::map<HWND, ChangedArea> pendingPresent_;
    HCURSOR pendingCursor_ = nullptr;
    bool cursorDirty_ = false;
    std::vector<std::string> droppedPaths_;
    bool inDrop_ = false;
};

SdlPresenter* gPresenter = nullptr;

SdlPresenter::~SdlPresenter() {
    if (gPresenter == this) {
        gPresenter = nullptr;
    }
    closeAll();
}

}  // namespace

bool startSdlPresenter() {
    // Every picture is composed in memory here, so a window's framebuffer is
    // best handed to the display as it is (shared memory on X11). SDL would
    // otherwise upload it as an OpenGL texture each frame, which on a display
    // without a GPU (Xvfb, remote sessions) runs through a software
    // rasteriser. SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    auto presenter = std::make_unique<SdlPresenter>();
    presenter->setPresenterThreadId(GetCurrentThreadId());
    SDL_StartTextInput();
    gPresenter = presenter.get();
    installBackend(std::move(presenter));
    installSettingsChangeBroadcast();
    return true;
}

const char* startWindowSystem() {
    auto headlessAsked = platform::environmentValue("MORVI_HEADLESS");
    auto display = platform::environmentValue("DISPLAY");
    auto wayland = platform::environmentValue("WAYLAND_DISPLAY");
    bool haveDisplay = (display && !display->empty()) || (wayland && !wayland->empty());
    if ((headlessAsked && *headlessAsked == "1") || !haveDisplay || !startSdlPresenter()) {
        headless::start();
    }
    return backendName();
}

std::optional<std::uint32_t> presentedPixel(HWND window, int x, int y) {
    if (!gPresenter || std::string_view(backendName()) != "sdl") {
        return std::nullopt;
    }
    return gPresenter->presentedPixel(window, x, y);
}

std::uint32_t sdlWindowIdOf(HWND window) {
    if (!gPresenter || std::string_view(backendName()) != "sdl") {
        return 0;
    }
    return gPresenter->windowIdOf(window);
}

}  // namespace morvi::win32
