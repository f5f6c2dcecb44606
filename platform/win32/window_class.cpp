#include <algorithm>

#include "platform/win32/last_error.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

ATOM registerClass(const WindowClass& description) {
    if (description.name.empty() || description.procedure == nullptr || description.classExtra < 0 ||
        description.windowExtra < 0 || description.windowExtra > 40 * 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    std::string key = lowerAscii(description.name);
    if (sys().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto windowClass = std::make_shared<WindowClass>(description);
    windowClass->atom = sys().nextAtom++;
    if (sys().nextAtom == 0) {
        sys().nextAtom = 0xC000;
    }
    sys().classes[key] = windowClass;
    return windowClass->atom;
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* description) {
    if (!description || description->cbSize != sizeof(WNDCLASSEXW) || !description->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass windowClass;
    windowClass.name = description->lpszClassName;
    windowClass.style = description->style;
    windowClass.procedure = description->lpfnWndProc;
    windowClass.classExtra = description->cbClsExtra;
    windowClass.windowExtra = description->cbWndExtra;
    windowClass.instance = description->hInstance;
    windowClass.icon = description->hIcon;
    windowClass.smallIcon = description->hIconSm;
    windowClass.cursor = description->hCursor;
    windowClass.background = description->hbrBackground;
    return registerClass(windowClass);
}

ATOM RegisterClassW(const WNDCLASSW* description) {
    if (!description) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The plain description is the extended one without a small icon.
    WNDCLASSEXW extended;
    extended.style = description->style;
    extended.lpfnWndProc = description->lpfnWndProc;
    extended.cbClsExtra = description->cbClsExtra;
    extended.cbWndExtra = description->cbWndExtra;
    extended.hInstance = description->hInstance;
    extended.hIcon = description->hIcon;
    extended.hCursor = description->hCursor;
    extended.hbrBackground = description->hbrBackground;
    extended.lpszMenuName = description->lpszMenuName;
    extended.lpszClassName = description->lpszClassName;
    return RegisterClassExW(&extended);
}

BOOL UnregisterClassW(const char* className, HINSTANCE) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    auto it = sys().classes.find(lowerAscii(className));
    if (it == sys().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    if (it->second->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return 0;
    }
    sys().classes.erase(it);
    return 1;
}

BOOL GetClassInfoExW(HINSTANCE, const char* className, WNDCLASSEXW* out) {
    if (!className || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    auto it = sys().classes.find(lowerAscii(className));
    if (it == sys().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    const WindowClass& c = *it->second;
    out->style = c.style;
    out->lpfnWndProc = c.procedure;
    out->cbClsExtra = c.classExtra;
    out->cbWndExtra = c.windowExtra;
    out->hInstance = c.instance;
    out->hIcon = c.icon;
    out->hIconSm = c.smallIcon;
    out->hCursor = c.cursor;
    out->hbrBackground = c.background;
    out->lpszClassName = c.name.c_str();
    return c.atom;
}

ULONG_PTR GetClassLongPtrW(HWND handle, int index) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const WindowClass& c = *window->windowClass;
    switch (index) {
        case GCLP_HCURSOR:
            return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HBRBACKGROUND:
            return reinterpret_cast<ULONG_PTR>(c.background);
        case GCL_STYLE:
            return c.style;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

int GetClassNameW(HWND handle, char* buffer, int bufferSize) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window || !buffer || bufferSize <= 0) {
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::string& name = window->windowClass->name;
    int length = std::min<int>(static_cast<int>(name.size()), bufferSize - 1);
    std::copy_n(name.data(), length, buffer);
    buffer[length] = '\0';
    return length;
}

}  // namespace morvi::win32
