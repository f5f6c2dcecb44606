#include "viewport/floor_grid.h"

#include <algorithm>
#include <cmath>

namespace morvi::viewport {

namespace {

// A picking ray has no pixel footprint; it sees the grid at this width.
constexpr double kDefaultFloorPixelWidth = 0.018;
constexpr double kMinorLineStrength = 0.35;
constexpr double kMinimumSpacingStrokes = 8.0;
constexpr double kGridStrokeShare = 0.75;

double usablePixelWidth(double pixelWidth) noexcept {
    return pixelWidth > 1e-8 ? pixelWidth : kDefaultFloorPixelWidth;
}

}  // namespace

double screenStrokeCoverage(double distance, double pixelWidth, double strokeWidth) noexcept {
    const double width = usablePixelWidth(pixelWidth);
    const double half = std::max(strokeWidth / 2.0, 0.5);
    const double start = std::max(half - 0.5, 0.0) * width;
    const double end = (half + 0.5) * width;
    const double t = std::clamp((std::abs(distance) - start) / (end - start), 0.0, 1.0);
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

FloorGridLine workspaceFloorGridLine(double coordinate, double pixelWidth, double strokeWidth) noexcept {
    const double width = usablePixelWidth(pixelWidth);
    const double stroke = std::max(strokeWidth, 1.0);
    const double minimumSpacing = kMinimumSpacingStrokes * stroke * width;
    const double finest = std::max(std::floor(std::log10(minimumSpacing)), -5.0);
    FloorGridLine best;
    double bestWeight = 0.0;
    for (int level = 0; level < 4; ++level) {
        const double spacing = std::pow(10.0, finest + level);
        const double decades = std::log10(spacing / minimumSpacing);
        double weight = 0.0;
        if (decades <= 0.0) {
            weight = 0.0;
        } else if (decades < 1.0) {
            weight = kMinorLineStrength * decades;
        } else {
            weight = kMinorLineStrength + (1.0 - kMinorLineStrength) * std::min(decades - 1.0, 1.0);
        }
        const double offset = coordinate - std::round(coordinate / spacing) * spacing;
        const double amount = weight * screenStrokeCoverage(offset, width, kGridStrokeShare * stroke);
        if (amount > best.strength) {
            best.strength = amount;
            bestWeight = weight;
        }
    }
    if (best.strength > 0.0) {
        best.major = std::clamp((bestWeight - kMinorLineStrength) / (1.0 - kMinorLineStrength), 0.0, 1.0);
    }
    return best;
}

}  // namespace morvi::viewport
