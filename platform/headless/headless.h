#pragma once
// The headless backend: virtual screens with chosen sizes and DPI, a
// virtual clock that moves only when told (timers and GetTickCount64 follow
// it), and a picture of the composed screen. Input is injected with the
// calls of input_injection.h.

#include <cstdint>
#include <vector>

#include "platform/raster/gdi_surface.h"
#include "platform/win32_base/types.h"

namespace morvi::win32::headless {

struct MonitorLayout {
    RECT rect;
    RECT work;
    UINT dpi = 96;
};

struct Options {
    // Empty: one 1920 x 1080 monitor at 96 DPI whose work area leaves 40
    // pixels at the bottom. The first monitor is the primary one.
    std::vector<MonitorLayout> monitors;
    // A thread that has not looked at its queue for this long, while not
    // waiting for messages, counts as hung (SMTO_ABORTIFHUNG).
    std::uint64_t hungThresholdMs = 5000;
};

// Installs the headless backend and starts from a clean state: the calling
// thread's windows are destroyed, every class is unregistered, the thread's
// queue is emptied, input state, clock and DPI awareness are reset.
void start(const Options& options = {});

// Moves the virtual clock forward and wakes waiting threads so that due
// timers fire.
void advanceClock(std::uint64_t milliseconds);
std::uint64_t clock();

// Changes a monitor's DPI; per-monitor aware top-level windows on it get
// WM_DPICHANGED.
void setMonitorDpi(int index, UINT dpi);

// The whole virtual screen (the union of the monitors) as premultiplied
// ARGB pixels; pixel (0,0) is the top-left corner of that union.
GdiSurface screenshot();

}  // namespace morvi::win32::headless
