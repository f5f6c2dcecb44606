#include "bench/features/bench_profiles.h"

#include <cmath>
#include <numbers>

namespace morvi::bench {

std::vector<geometry::ParameterPoint2> regularPolygonPoints(std::size_t sides) {
    std::vector<geometry::ParameterPoint2> points;
    for (std::size_t i = 0; i < sides; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(sides);
        points.emplace_back(50 * std::cos(angle), 50 * std::sin(angle));
    }
    return points;
}

std::vector<geometry::ParameterPoint2> wavyRingControls(std::size_t count) {
    std::vector<geometry::ParameterPoint2> controls;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count - 1);
        const double radius = 50 + 3 * std::sin(7 * angle);
        controls.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    controls.push_back(controls.front());
    return controls;
}

std::vector<geometry::ParameterPoint2> steppedBushingCorners(std::size_t bands) {
    const auto outer = [](std::size_t k) { return 20.0 + (k % 2 == 0 ? 0.0 : 3.0) + 0.1 * static_cast<double>(k); };
    const auto inner = [](std::size_t k) { return 8.0 + (k % 2 == 0 ? 2.0 : 0.0) + 0.05 * static_cast<double>(k); };
    std::vector<geometry::ParameterPoint2> corners;
    for (std::size_t k = 0; k < bands; ++k) {
        corners.emplace_back(static_cast<double>(k), outer(k));
        corners.emplace_back(static_cast<double>(k + 1), outer(k));
    }
    for (std::size_t k = bands; k-- > 0;) {
        corners.emplace_back(static_cast<double>(k + 1), inner(k));
        corners.emplace_back(static_cast<double>(k), inner(k));
    }
    return corners;
}

std::vector<geometry::ParameterPoint2> splineCapControls(std::size_t count) {
    std::vector<geometry::ParameterPoint2> controls;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count - 1);
        const double height = i == 0 || i + 1 == count ? 2.0 : 6.0 + 2.0 * std::sin(5.0 * std::numbers::pi * t);
        controls.emplace_back(kSplineCapLength * (1.0 - t), height);
    }
    return controls;
}

}  // namespace morvi::bench
