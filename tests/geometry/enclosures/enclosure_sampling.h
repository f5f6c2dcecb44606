#pragma once

// Soundness check shared by the enclosure tests: every sampled surface point
// and derivative of a rectangle must lie in its enclosure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "geometry/enclosures/patch_enclosure_types.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry::test {

using SurfaceSampler = std::function<SurfaceDerivatives(double u, double v)>;

// The evaluators round to nearest, so a sample may differ from the exact
// surface by a few units in the last place of the coordinates' scale.
inline double evaluatorSlack(double scale) { return 64 * 2.220446049250313e-16 * std::max(1.0, scale); }

inline bool within(const PatchInterval& e, double value, double slack) {
    return e.lo - slack <= value && value <= e.hi + slack;
}

// Samples the corners, the edge midpoints and `count` pseudo-random points of
// the rectangle; returns false (with a failure) at the first escape.
inline bool enclosureHoldsSamples(const SurfaceEnclosure& e, const PatchRectangle& r, const SurfaceSampler& sample,
                                  double scale, bool withDerivatives = true, int count = 600, unsigned seed = 1) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double slack = evaluatorSlack(scale);
    for (int i = -9; i < count; ++i) {
        double su, sv;
        if (i < 0) {
            su = ((i + 9) % 3) / 2.0;
            sv = ((i + 9) / 3) / 2.0;
        } else {
            su = unit(rng);
            sv = unit(rng);
        }
        const double u = (su == 1.0) ? r.u.hi : r.u.lo + (r.u.hi - r.u.lo) * su;
        const double v = (sv == 1.0) ? r.v.hi : r.v.lo + (r.v.hi - r.v.lo) * sv;
        const SurfaceDerivatives d = sample(u, v);
        const double p[3] = {d.point.x(), d.point.y(), d.point.z()};
        const double du[3] = {d.derivativeU.x(), d.derivativeU.y(), d.derivativeU.z()};
        const double dv[3] = {d.derivativeV.x(), d.derivativeV.y(), d.derivativeV.z()};
        for (int c = 0; c < 3; ++c) {
            if (!within(e.point[c], p[c], slack)) {
                ADD_FAILURE() << "point coordinate " << c << " = " << p[c] << " at (" << u << ", " << v << ") outside ["
                              << e.point[c].lo << ", " << e.point[c].hi << "]";
                return false;
            }
            if (!withDerivatives) continue;
            if (!within(e.derivativeU[c], du[c], slack)) {
                ADD_FAILURE() << "d/du coordinate " << c << " = " << du[c] << " at (" << u << ", " << v << ") outside ["
                              << e.derivativeU[c].lo << ", " << e.derivativeU[c].hi << "]";
                return false;
            }
            if (!within(e.derivativeV[c], dv[c], slack)) {
                ADD_FAILURE() << "d/dv coordinate " << c << " = " << dv[c] << " at (" << u << ", " << v << ") outside ["
                              << e.derivativeV[c].lo << ", " << e.derivativeV[c].hi << "]";
                return false;
            }
        }
    }
    return true;
}

// Sub-rectangles of a domain: the whole domain, thin strips, small cells and
// single points, drawn deterministically.
inline std::vector<PatchRectangle> sampleRectangles(const PatchRectangle& domain, int count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<PatchRectangle> out{domain};
    auto pick = [&](const PatchInterval& d, double widthFraction) {
        const double w = (d.hi - d.lo) * widthFraction;
        const double lo = d.lo + (d.hi - d.lo - w) * unit(rng);
        return PatchInterval{lo, std::min(d.hi, lo + w)};
    };
    const double fractions[] = {1.0, 0.5, 0.1, 0.01, 1e-6, 0.0};
    for (int i = 0; i < count; ++i) {
        out.push_back({pick(domain.u, fractions[i % 6]), pick(domain.v, fractions[(i / 6) % 6])});
    }
    return out;
}

}  // namespace morvi::geometry::test
