#include "windows/windows_cpu_renderer.h"

#include <memory>
#include <utility>

#include "platform/win32/message_loop.h"
#include "platform/win32/thread_priority.h"
#include "runtime/settings/display_settings.h"
#include "viewport/cpu_renderer.h"
#include "viewport/renderer.h"
#include "windows/main_window.h"

namespace morvi::windows {

std::unique_ptr<viewport::IRenderer> makeWindowsCpuRenderer(win32::HWND window,
                                                            const settings::DisplaySettings& settings) {
    viewport::CpuRendererCallbacks callbacks;
    callbacks.frameReady = [window] { win32::PostMessageW(window, kFrameReadyMessage, 0, 0); };
    callbacks.statisticsChanged = [window] { win32::PostMessageW(window, kRendererStatisticsMessage, 0, 0); };
    callbacks.workerStarted = [] {
        win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_BELOW_NORMAL);
    };
    return viewport::makeCpuRenderer(std::move(callbacks), settings);
}

}  // namespace morvi::windows
