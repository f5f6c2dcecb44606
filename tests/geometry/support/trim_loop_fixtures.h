#pragma once

// Trim loops for the trim tests and a brute-force reference: each loop
// sampled densely into a polygon, with an ordinary crossing-number winding
// count and the distance to the polygon.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/trims/native_trim_loop.h"

namespace morvi::geometry::trimtest {

using std::numbers::pi;
// The tolerance the trim tests classify points and order events with.
inline constexpr double tolerance = 1e-7;

inline ParameterLine segment(double u0, double v0, double u1, double v1) {
    return ParameterLine(ParameterPoint2(u0, v0), ParameterVector2{u1 - u0, v1 - v0}, ParameterDomain{0.0, 1.0});
}

// A closed polygon of line occurrences through `corners`.
inline NativeTrimLoop polygonLoop(const std::vector<ParameterPoint2>& corners, bool inner, std::uint64_t& index) {
    NativeTrimLoop loop{inner, {}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const ParameterPoint2& a = corners[i];
        const ParameterPoint2& b = corners[(i + 1) % corners.size()];
        loop.occurrences.push_back({++index, segment(a.u, a.v, b.u, b.v), 0.0, 1.0, true});
    }
    return loop;
}

inline NativeTrimLoop circleLoop(double cu, double cv, double radius, bool inner, std::uint64_t& index,
                                 bool counterClockwise = true) {
    ParameterCircle circle(ParameterPoint2(cu, cv), {radius, 0.0}, {0.0, radius}, ParameterDomain{0.0, 2.0 * pi});
    return NativeTrimLoop{inner, {{++index, circle, 0.0, 2.0 * pi, counterClockwise}}};
}

inline NativeTrimLoop ellipseLoop(double cu, double cv, double a, double b, bool inner, std::uint64_t& index) {
    ParameterEllipse ellipse(ParameterPoint2(cu, cv), {a, 0.0}, {0.0, b}, ParameterDomain{0.0, 2.0 * pi});
    return NativeTrimLoop{inner, {{++index, ellipse, 0.0, 2.0 * pi, true}}};
}

// A closed loop of two cubic B-splines: a wavy upper arc from (u0, v) to
// (u1, v) and a lower arc back.
inline NativeTrimLoop splineLoop(double u0, double u1, double v, double height, bool inner, std::uint64_t& index) {
    const double w = u1 - u0;
    std::vector<ParameterPoint2> upper{{u0, v},
                                       {u0 + 0.1 * w, v + height},
                                       {u0 + 0.35 * w, v + 1.4 * height},
                                       {u0 + 0.5 * w, v + 0.6 * height},
                                       {u0 + 0.7 * w, v + 1.3 * height},
                                       {u0 + 0.9 * w, v + height},
                                       {u1, v}};
    std::vector<ParameterPoint2> lower{{u0, v},
                                       {u0 + 0.2 * w, v - height},
                                       {u0 + 0.5 * w, v - 0.5 * height},
                                       {u0 + 0.8 * w, v - 1.2 * height},
                                       {u1, v}};
    ParameterBSplineCurve top(3, upper, {0.0, 1.0, 2.0, 2.5, 4.0}, {4, 1, 1, 1, 4}, false, false);
    ParameterRationalBSplineCurve bottom(3, lower, {0.0, 1.0, 2.0}, {4, 1, 4}, {1.0, 2.0, 0.5, 1.5, 1.0}, false, false);
    NativeTrimLoop loop{inner, {}};
    loop.occurrences.push_back({++index, top, 0.0, 4.0, true});
    loop.occurrences.push_back({++index, bottom, 0.0, 2.0, false});
    return loop;
}

struct SampledLoop {
    bool inner = false;
    std::vector<ParameterPoint2> points;
};

inline std::vector<SampledLoop> sampleLoops(std::span<const NativeTrimLoop> loops, int perOccurrence = 4000) {
    std::vector<SampledLoop> result;
    for (const NativeTrimLoop& loop : loops) {
        SampledLoop sampled{loop.inner, {}};
        for (const NativeTrimOccurrence& occurrence : loop.occurrences) {
            for (int i = 0; i < perOccurrence; ++i) {
                const double f = static_cast<double>(i) / perOccurrence;
                const double t = occurrence.sameSense ? occurrence.lower + f * (occurrence.upper - occurrence.lower)
                                                      : occurrence.upper - f * (occurrence.upper - occurrence.lower);
                sampled.points.push_back(occurrence.curve.evaluate(t).point);
            }
        }
        result.push_back(std::move(sampled));
    }
    return result;
}

inline int polygonWinding(const std::vector<ParameterPoint2>& polygon, double u, double v) {
    int winding = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& a = polygon[i];
        const ParameterPoint2& b = polygon[(i + 1) % polygon.size()];
        const double side = (b.u - a.u) * (v - a.v) - (u - a.u) * (b.v - a.v);
        if (a.v <= v && b.v > v && side > 0) ++winding;
        if (a.v > v && b.v <= v && side < 0) --winding;
    }
    return winding;
}

inline double polygonDistance(const std::vector<ParameterPoint2>& polygon, double u, double v) {
    double best = INFINITY;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& a = polygon[i];
        const ParameterPoint2& b = polygon[(i + 1) % polygon.size()];
        const double du = b.u - a.u, dv = b.v - a.v;
        const double len2 = du * du + dv * dv;
        double f = len2 > 0 ? ((u - a.u) * du + (v - a.v) * dv) / len2 : 0.0;
        f = std::clamp(f, 0.0, 1.0);
        best = std::min(best, std::hypot(a.u + f * du - u, a.v + f * dv - v));
    }
    return best;
}

// Inside the outer polygon and outside every hole polygon.
inline bool bruteForceInside(const std::vector<SampledLoop>& loops, double u, double v) {
    bool outer = false, hole = false;
    for (const SampledLoop& loop : loops) {
        const bool inside = polygonWinding(loop.points, u, v) != 0;
        if (!loop.inner)
            outer = inside;
        else if (inside)
            hole = true;
    }
    return outer && !hole;
}

inline double bruteForceDistance(const std::vector<SampledLoop>& loops, double u, double v) {
    double best = INFINITY;
    for (const SampledLoop& loop : loops) best = std::min(best, polygonDistance(loop.points, u, v));
    return best;
}

}  // namespace morvi::geometry::trimtest
