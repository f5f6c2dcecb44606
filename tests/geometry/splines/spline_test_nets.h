#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "geometry/surfaces/bspline_surface.h"

namespace morvi::geometry::test {

// A wavy, deterministic net: rows along u, columns along v.
inline ControlNet wavyNet(std::size_t rows, std::size_t columns, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    ControlNet net(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) {
            const double x = static_cast<double>(i) + jitter(random);
            const double y = static_cast<double>(j) + jitter(random);
            net[i].emplace_back(x, y, std::sin(x) * std::cos(y) + jitter(random));
        }
    }
    return net;
}

// The B-spline basis function N(i, p) at t by its defining recursion on the
// half-open spans, with 0/0 taken as 0: an evaluator independent of the
// kernel's triangular table.
inline double recursiveBasis(const std::vector<double>& knots, std::size_t i, std::size_t p, double t) {
    if (p == 0) return knots[i] <= t && t < knots[i + 1] ? 1.0 : 0.0;
    double value = 0.0;
    const double left = knots[i + p] - knots[i];
    if (left > 0) value += (t - knots[i]) / left * recursiveBasis(knots, i, p - 1, t);
    const double right = knots[i + p + 1] - knots[i + 1];
    if (right > 0) value += (knots[i + p + 1] - t) / right * recursiveBasis(knots, i + 1, p - 1, t);
    return value;
}

// Uniform clamped knots for `controls` control points of degree p: returns
// distinct values and multiplicities.
struct CompactKnots {
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
};

inline CompactKnots clampedUniformKnots(std::size_t controls, std::uint32_t p) {
    CompactKnots k;
    const std::size_t spans = controls - p;
    for (std::size_t s = 0; s <= spans; ++s) {
        k.values.push_back(static_cast<double>(s) / static_cast<double>(spans));
        k.multiplicities.push_back(s == 0 || s == spans ? p + 1 : 1);
    }
    return k;
}

}  // namespace morvi::geometry::test
