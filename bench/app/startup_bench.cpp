// Start-up cost: the process entry up to the main window's first painted
// frame, the start-up window through the steps the run reports, the
// start-up artwork scaled to its layout, and the full-screen copy a
// double-buffered paint ends with. The process entry runs in this process
// with private data, runtime and configuration folders; each run starts from
// a clean window layer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

#include "app/process_entry.h"
#include "core/codec/png_reader.h"
#include "platform/environment.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"
#include "windows/main_window.h"
#include "windows/program_resources.h"
#include "windows/startup_window.h"

namespace morvi::application {
namespace {

using namespace win32;
using Clock = std::chrono::steady_clock;

// One temporary folder for the whole run: the layer's environment map is
// pointed at it before anything reads the variables.
class PrivateFolders {
public:
    PrivateFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvi-bench-startup-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        for (const auto& [name, folder] : {std::pair{"LOCALAPPDATA", "data"}, std::pair{"XDG_RUNTIME_DIR", "run"},
                                           std::pair{"XDG_CONFIG_HOME", "config"}}) {
            std::filesystem::create_directories(root_ / folder);
            ::chmod((root_ / folder).c_str(), 0700);
            platform::setEnvironmentValue(name, (root_ / folder).string());
        }
    }
    ~PrivateFolders() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    bool ready() const { return !root_.empty(); }

private:
    std::filesystem::path root_;
};

bool privateFoldersReady() {
    static PrivateFolders folders;
    return folders.ready();
}

// A message-only window of the user-interface thread that watches the run
// from inside its message loop: once the main window exists and the
// start-up window is gone (the first frame was painted and presented), it
// notes the time and closes the main window, which ends the run.
constexpr UINT kProbeMessage = WM_APP + 0x3F;
constexpr const char* kProbeClassName = "MorviBenchStartupProbe";
std::optional<Clock::time_point> gFirstFrame;

LRESULT probeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kProbeMessage) return DefWindowProcW(window, message, wParam, lParam);
    const HWND main = FindWindowW(windows::kMainWindowClassName, nullptr);
    if (main != nullptr && FindWindowW(windows::kStartupWindowClassName, nullptr) == nullptr) {
        gFirstFrame = Clock::now();
        PostMessageW(main, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(window, kProbeMessage, 0, 0);
    }
    return 0;
}

const char* keepInstalledBackend() { return backendName(); }

void processEntryToFirstFrame(benchmark::State& state, WindowSystemStarter starter) {
    if (!privateFoldersReady()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        headless::start();
        WNDCLASSEXW probeClass;
        probeClass.lpfnWndProc = &probeProcedure;
        probeClass.lpszClassName = kProbeClassName;
        RegisterClassExW(&probeClass);
        const HWND probe =
            CreateWindowExW(0, kProbeClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        PostMessageW(probe, kProbeMessage, 0, 0);
        gFirstFrame.reset();
        const Clock::time_point start = Clock::now();
        const int code = runProcessEntry({}, nullptr, SW_SHOWNORMAL, starter);
        DestroyWindow(probe);
        if (code != 0 || !gFirstFrame) {
            state.SkipWithError("the run ended without a first frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*gFirstFrame - start).count());
    }
}

void BM_ProcessEntryToFirstFrameHeadless(benchmark::State& state) {
    processEntryToFirstFrame(state, &keepInstalledBackend);
}
BENCHMARK(BM_ProcessEntryToFirstFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window system the program itself would choose: SDL under a display.
void BM_ProcessEntryToFirstFrameOnTheDisplay(benchmark::State& state) {
    const auto display = platform::environmentValue("DISPLAY");
    if (!display || display->empty()) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    processEntryToFirstFrame(state, &startWindowSystem);
}
BENCHMARK(BM_ProcessEntryToFirstFrameOnTheDisplay)->UseManualTime()->Unit(benchmark::kMillisecond);

// The start-up window covering a 1920 x 1080 monitor through the progress
// steps a run reports before the main window's first frame.
void BM_StartupWindowProgressSteps(benchmark::State& state) {
    for (auto _ : state) {
        headless::start();
        windows::StartupWindow startup;
        startup.run(nullptr, "fullscreen");
        startup.setProgress("Preparing application window", 6);
        startup.setProgress("Opening workspace", 97);
        startup.setProgress("Ready", 100);
        startup.destroyWindow();
    }
}
BENCHMARK(BM_StartupWindowProgressSteps)->Unit(benchmark::kMillisecond);

// The start-up window's two images decoded and scaled to their size in the
// layout at a scale of 1 and 2 (a 1920 x 1080 monitor at 96 and 192 DPI).
void BM_StartupArtworkScaling(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    for (auto _ : state) {
        for (const auto& [resource, width] :
             {std::pair{windows::kEmblemResource, 120.0f}, std::pair{windows::kWordmarkResource, 200.0f}}) {
            std::string error;
            const auto image = codec::decodePng(windows::programResource(resource), error);
            if (!image) {
                state.SkipWithError("artwork does not decode");
                break;
            }
            Gdiplus::Bitmap source(image->width, image->height, Gdiplus::PixelFormat32bppPARGB);
            for (int y = 0; y < image->height; ++y) {
                const std::uint8_t* rgba = image->pixels.data() + static_cast<std::size_t>(y) * image->width * 4;
                std::uint32_t* row = source.surface().row(y);
                for (int x = 0; x < image->width; ++x, rgba += 4) {
                    row[x] = makeArgb(rgba[3], static_cast<std::uint8_t>(mul255(rgba[0], rgba[3])),
                                      static_cast<std::uint8_t>(mul255(rgba[1], rgba[3])),
                                      static_cast<std::uint8_t>(mul255(rgba[2], rgba[3])));
                }
            }
            const int w = static_cast<int>(width * scale);
            const int h = w * image->height / image->width;
            Gdiplus::Bitmap scaled(w, h, Gdiplus::PixelFormat32bppPARGB);
            Gdiplus::Graphics graphics(&scaled);
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
            graphics.DrawImage(&source, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
            benchmark::DoNotOptimize(scaled.surface().row(0));
        }
    }
    Gdiplus::GdiplusShutdown(token);
}
BENCHMARK(BM_StartupArtworkScaling)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An unscaled copy of a full-screen memory bitmap, as a double-buffered
// paint ends with.
void BM_FullScreenBitBlt(benchmark::State& state) {
    const HDC source = CreateCompatibleDC(nullptr);
    const HDC target = CreateCompatibleDC(nullptr);
    const HBITMAP sourceBitmap = CreateCompatibleBitmap(nullptr, 1920, 1080);
    const HBITMAP targetBitmap = CreateCompatibleBitmap(nullptr, 1920, 1080);
    const HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
    const HGDIOBJ oldTarget = SelectObject(target, targetBitmap);
    for (auto _ : state) {
        BitBlt(target, 0, 0, 1920, 1080, source, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteObject(sourceBitmap);
    DeleteObject(targetBitmap);
    DeleteDC(source);
    DeleteDC(target);
}
BENCHMARK(BM_FullScreenBitBlt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::application
