#include "topology/blends/cubic_chain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morvi::topology::edge_blend_detail {

namespace {

constexpr int rootHalvingLimit = 200;

bool negativeForRoots(double value) { return value < 0; }

double bisectedRoot(const std::function<double(double)>& f, double a, double b) {
    double fa = f(a);
    for (int i = 0; i < rootHalvingLimit; ++i) {
        const double m = (a + b) / 2;
        if (m <= a || m >= b) break;
        const double fm = f(m);
        if (negativeForRoots(fm) != negativeForRoots(fa)) {
            b = m;
        } else {
            a = m;
            fa = fm;
        }
    }
    return (a + b) / 2;
}

}  // namespace

std::optional<double> nearestRoot(const std::function<double(double)>& f, double lo, double hi, double target,
                                  int steps) {
    std::optional<double> result;
    const double f0 = f(lo);
    if (f0 == 0.0) return lo;
    if (steps < 1) return result;
    double previous = lo;
    double previousValue = f0;
    for (int i = 1; i <= steps; ++i) {
        const double fraction = static_cast<double>(i) / steps;
        const double x = i == steps ? hi : lo + (hi - lo) * fraction;
        const double fx = f(x);
        std::optional<double> candidate;
        if (fx == 0.0) {
            candidate = x;
        } else if (negativeForRoots(fx) != negativeForRoots(previousValue)) {
            candidate = bisectedRoot(f, previous, x);
        }
        if (candidate && (!result || std::abs(*candidate - target) < std::abs(*result - target))) result = candidate;
        previous = x;
        previousValue = fx;
    }
    return result;
}

CubicKnots cubicKnots(const std::vector<double>& breaks) {
    if (breaks.empty()) throw std::invalid_argument("A cubic chain needs at least one break");
    CubicKnots knots{breaks, std::vector<unsigned>(breaks.size(), 3U)};
    knots.multiplicities.front() = 4;
    knots.multiplicities.back() = 4;
    return knots;
}

double spanAngleTolerance(double chord, double tolerance, double angleSine) {
    const double c = chord > 0 ? std::min(4e-5, tolerance / (5.0 * chord)) : 4e-5;
    return std::max(c, angleSine / 4.0);
}

}  // namespace morvi::topology::edge_blend_detail
