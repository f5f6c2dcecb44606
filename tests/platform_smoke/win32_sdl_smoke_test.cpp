// Opens a real window through the SDL presenter on a private Xvfb server,
// pumps messages until a timer has fired a few times, checks that the
// painted pixels reached the screen, and closes the window.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32/gdi.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/sdl_presenter.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace morvi::win32 {
namespace {

int gTimerTicks = 0;
std::string gPresented;

LRESULT smokeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
      FillRect(dc, &client, green);
      DeleteObject(green);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (++gTimerTicks == 3) {
        auto pixel = presentedPixel(window, 10, 10);
        char text[32];
        std::snprintf(text, sizeof(text), "%08x", pixel ? *pixel : 0u);
        gPresented = pixel ? text : "none";
        KillTimer(window, 1);
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      return 0;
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
    const char* argv[] = {program.c_str(), "-displayfd", fdText.c_str(), "-screen", "0", "800x600x24",
                          "-nolisten", "tcp", nullptr};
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
  EXPECT_EQ(child.readLine(std::chrono::seconds(60)), "presented ff00ff00");
  EXPECT_EQ(child.readLine(std::chrono::seconds(10)), "closed");
  EXPECT_EQ(child.wait(std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace morvi::win32
