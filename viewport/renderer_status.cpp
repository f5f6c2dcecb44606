#include "viewport/renderer.h"

#include <cstdio>
#include <string>

namespace morvi::viewport {

std::string rendererStatusText(const std::string& description, const RendererStatistics& statistics) {
    char milliseconds[64];
    std::snprintf(milliseconds, sizeof milliseconds, "%.1f", statistics.millisecondsPerFrame);
    return description + "  |  " + std::to_string(statistics.renderScalePercent) + "% render scale  |  " +
           milliseconds + " ms/frame";
}

}  // namespace morvi::viewport
