// Opens a real window through the SDL presenter on a private Xvfb server,
// pumps messages until a timer has fired a few times, checks that the
// painted pixels reached the screen (a later paint of a small part only
// where it was drawn), and closes the window.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace morvi::win32 {
namespace {

int gTimerTicks = 0;
bool gPaintBlue = false;
std::string gPresented;
// A part of the window painted again after the first full paint.
constexpr RECT kRepainted{100, 50, 140, 80};
std::vector<std::string> gInput;

// Real SDL events, pushed into SDL's queue as the display would deliver them.
void pushSdlInput(std::uint32_t windowId) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = 7;
    event.motion.y = 9;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = 7;
    event.button.y = 9;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = windowId;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    std::snprintf(event.text.text, sizeof(event.text.text), "a");
    SDL_PushEvent(&event);
}

void pushSdlClose(std::uint32_t windowId) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

LRESULT smokeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            HBRUSH brush = CreateSolidBrush(gPaintBlue ? RGB(0, 0, 255) : RGB(0, 255, 0));
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_TIMER:
            if (++gTimerTicks == 1) {
                gPaintBlue = true;
                InvalidateRect(window, &kRepainted, 0);
            } else if (gTimerTicks == 3) {
                // Inside the repainted part, and just left of and below it.
                for (const POINT at : {POINT{10, 10}, POINT{120, 60}, POINT{99, 60}, POINT{120, 80}}) {
                    auto pixel = presentedPixel(window, at.x, at.y);
                    char text[32];
                    std::snprintf(text, sizeof(text), "%08x", pixel ? *pixel : 0u);
                    gPresented += std::string(gPresented.empty() ? "" : " ") + (pixel ? text : "none");
                }
                pushSdlInput(sdlWindowIdOf(window));
            } else if (gTimerTicks == 5) {
                // Posted messages go before input, so the close comes once the
                // input has been taken.
                KillTimer(window, 1);
                pushSdlClose(sdlWindowIdOf(window));
            }
            return 0;
        case WM_LBUTTONDOWN:
            gInput.push_back("down " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                             std::to_string(GET_Y_LPARAM(lParam)));
            return 0;
        case WM_KEYDOWN:
            gInput.push_back("key " + std::to_string(wParam));
            return 0;
        case WM_CHAR:
            gInput.push_back("char " + std::to_string(wParam));
            return 0;
        case WM_CLOSE:
            gInput.push_back("close");
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

MORVI_TEST_CHILD(sdlWindowRoundTrip) {
    std::string backend = startWindowSystem();
    if (backend != "sdl") {
        test::childSay("backend " + backend);
        return 2;
    }
    WNDCLASSEXW windowClass;
    windowClass.lpfnWndProc = smokeProcedure;
    windowClass.lpszClassName = "MorviSmokeWindow";
    if (!RegisterClassExW(&windowClass)) {
        return 3;
    }
    HWND window = CreateWindowExW(0, "MorviSmokeWindow", "MorviCAD smoke", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                  320, 200, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        return 4;
    }
    UpdateWindow(window);
    SetTimer(window, 1, 30, nullptr);
    MSG msg;
    int dispatched = 0;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++dispatched;
    }
    test::childSay("presented " + gPresented);
    std::string input;
    for (const std::string& item : gInput) {
        input += (input.empty() ? "" : "; ") + item;
    }
    test::childSay("input " + input);
    test::childSay(IsWindow(window) ? "still open" : "closed");
    return dispatched > 0 ? static_cast<int>(msg.wParam) : 5;
}

std::optional<std::string> findXvfb() {
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
        if (::access(candidate, X_OK) == 0) {
            return std::string(candidate);
        }
    }
    return std::nullopt;
}

// A private X server on a display number it picks itself (-displayfd), so
// that parallel runs never collide.
class PrivateXServer {
public:
    bool start(const std::string& program) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        std::string fdText = std::to_string(fds[1]);
        const char* argv[] = {program.c_str(), "-displayfd", fdText.c_str(), "-screen", "0",
                              "800x600x24",    "-nolisten",  "tcp",          nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int status = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (status != 0) {
            ::close(fds[0]);
            pid_ = -1;
            return false;
        }
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (::poll(&wait, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(Win32SdlSmoke, OpensPresentsAndClosesARealWindow) {
    auto xvfb = findXvfb();
    if (!xvfb) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    PrivateXServer server;
    if (!server.start(*xvfb)) {
        GTEST_SKIP() << "Xvfb did not start";
    }
    auto child = test::ChildProcess::start("sdlWindowRoundTrip", {},
                                           {"DISPLAY=" + server.display(), "MORVI_HEADLESS=0", "SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(child.readLine(std::chrono::seconds(60)), "presented ff00ff00 ff0000ff ff00ff00 ff00ff00");
    // One character for the key: from text input, not also from the key.
    EXPECT_EQ(child.readLine(std::chrono::seconds(10)), "input down 7,9; key 65; char 97; close");
    EXPECT_EQ(child.readLine(std::chrono::seconds(10)), "closed");
    EXPECT_EQ(child.wait(std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace morvi::win32
