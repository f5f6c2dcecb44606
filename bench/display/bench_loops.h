#pragma once
// Loops with holes for the triangulation benchmarks, n points in all: a
// wavy outer loop and wavy holes on a grid inside it, densely sampled smooth
// curves as face boundaries and section loops are.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include "display/triangulation/point2.h"

namespace morvi::bench {

inline std::vector<std::vector<display::Point2>> benchLoopsWithHoles(std::size_t pointCount) {
    std::mt19937_64 random(pointCount);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::size_t perHole = 16;
    const std::size_t side = static_cast<std::size_t>(std::sqrt(static_cast<double>(pointCount) / 8.0 / perHole)) + 1;
    const std::size_t holePoints = side * side * perHole;
    const std::size_t outerCount = pointCount > holePoints + 16 ? pointCount - holePoints : 16;
    std::vector<std::vector<display::Point2>> loops(1);
    for (std::size_t i = 0; i < outerCount; ++i) {
        const double angle = 2.0 * std::numbers::pi * (i + 0.3 * unit(random)) / static_cast<double>(outerCount);
        const double radius = 0.95 + 0.04 * std::sin(7.0 * angle);
        loops[0].push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    // Holes on a grid inside the square of half size 0.6.
    const double cell = 1.2 / static_cast<double>(side);
    for (std::size_t row = 0; row < side; ++row) {
        for (std::size_t column = 0; column < side; ++column) {
            const double cx = -0.6 + (column + 0.5) * cell;
            const double cy = -0.6 + (row + 0.5) * cell;
            std::vector<display::Point2> hole;
            const double size = cell * (0.25 + 0.1 * unit(random));
            const double phase = 2.0 * std::numbers::pi * unit(random);
            for (std::size_t i = 0; i < perHole; ++i) {
                const double angle = 2.0 * std::numbers::pi * (i + 0.3 * unit(random)) / static_cast<double>(perHole);
                const double radius = size * (1.0 + 0.2 * std::sin(3.0 * angle + phase));
                hole.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
            }
            loops.push_back(std::move(hole));
        }
    }
    return loops;
}

}  // namespace morvi::bench
