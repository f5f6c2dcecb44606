// The software renderer as the main window makes it: its frames and
// statistics arrive as the window's private messages, and its workers run
// below normal priority.

#include "windows/windows_cpu_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "platform/headless/headless.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/thread_priority.h"
#include "platform/win32/window.h"
#include "runtime/settings/display_settings.h"
#include "viewport/cpu_renderer.h"
#include "viewport/render_scene.h"
#include "viewport/renderer.h"
#include "windows/main_window.h"

namespace morvi::windows {
namespace {

using namespace win32;

int rendererFrameMessages = 0;
int rendererStatisticsMessages = 0;

LRESULT rendererMessageCounter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kFrameReadyMessage) {
        ++rendererFrameMessages;
        return 0;
    }
    if (message == kRendererStatisticsMessage) {
        ++rendererStatisticsMessages;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Threads of this process whose niceness is `nice` (field 19 of the stat line).
int rendererThreadsWithNiceness(int nice) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        count += std::stoi(field) == nice ? 1 : 0;
    }
    return count;
}

TEST(WindowsCpuRenderer, PostsFrameAndStatisticsMessagesAndLowersWorkers) {
    headless::start();
    WNDCLASSEXW windowClass;
    windowClass.lpfnWndProc = &rendererMessageCounter;
    windowClass.lpszClassName = "MorviRendererTarget";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    const HWND window = CreateWindowExW(0, "MorviRendererTarget", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    settings::DisplaySettings settings;
    settings.adaptiveInteractionResolution = true;
    {
        auto renderer = makeWindowsCpuRenderer(window, settings);
        viewport::RenderRequest request;
        request.scene = viewport::makeDocumentScene({});
        request.baseScene = request.scene;
        request.width = 64;
        request.height = 48;
        request.interactive = true;
        renderer->submit(request);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((rendererFrameMessages == 0 || rendererStatisticsMessages == 0) && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(rendererFrameMessages, 1);
        EXPECT_EQ(rendererStatisticsMessages, 1);
        // Below normal is an absolute niceness, so the workers stand apart
        // only when the tests themselves run at normal (not under `nice`).
        if (getpriority(PRIO_PROCESS, 0) == 0) {
            // A worker that found no tile may still be starting.
            const int workers = int(viewport::cpuRendererWorkerCount(std::thread::hardware_concurrency()));
            while (rendererThreadsWithNiceness(5) < workers && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(rendererThreadsWithNiceness(5), workers) << "every worker below normal, nothing else";
        }
    }
    DestroyWindow(window);
    headless::start();
}

TEST(WindowsCpuRenderer, ThreadPriorityAppliesOnlyToTheCallingThread) {
    std::thread([] {
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
        EXPECT_EQ(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL), 1);
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
        int dummy = 0;
        EXPECT_EQ(SetThreadPriority(&dummy, THREAD_PRIORITY_BELOW_NORMAL), 0) << "only the pseudo handle";
        EXPECT_EQ(SetThreadPriority(GetCurrentThread(), 7), 0);
    }).join();
}

}  // namespace
}  // namespace morvi::windows
