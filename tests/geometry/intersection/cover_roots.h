#pragma once

// Intersection points of two surface patches found independently of the
// certified machinery: plain Newton iteration on S1(u1, v1) − S2(u2, v2) = 0
// with one parameter held fixed, started from a dense grid. Shared by the
// tests and the intersection benchmarks (no test framework here).

#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry::test {

using Root = std::array<double, 4>;

inline std::optional<SurfaceEvaluation> evaluateAt(const AnalyticSurface& s, double u, double v) {
    try {
        // Angles may step across a seam while Newton iterates.
        return std::visit(
            [&](const auto& kind) {
                if constexpr (requires { kind.evaluatePeriodic(u, v); }) {
                    return kind.evaluatePeriodic(u, v);
                } else {
                    return kind.evaluate(u, v);
                }
            },
            s.value());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline bool insideRectangles(const Root& x, const SurfaceParameterDomain& r1, const SurfaceParameterDomain& r2) {
    return r1.u.lower <= x[0] && x[0] <= r1.u.upper && r1.v.lower <= x[1] && x[1] <= r1.v.upper && r2.u.lower <= x[2] &&
           x[2] <= r2.u.upper && r2.v.lower <= x[3] && x[3] <= r2.v.upper;
}

// Newton on the three parameters other than `fixed`; nullopt when it does not
// converge to a residual below 1e-11.
inline std::optional<Root> newtonRoot(const AnalyticSurface& s1, const AnalyticSurface& s2, Root x, int fixed) {
    int free[3];
    for (int k = 0, n = 0; k < 4; ++k) {
        if (k != fixed) free[n++] = k;
    }
    for (int iteration = 0; iteration < 40; ++iteration) {
        const std::optional<SurfaceEvaluation> a = evaluateAt(s1, x[0], x[1]);
        const std::optional<SurfaceEvaluation> b = evaluateAt(s2, x[2], x[3]);
        if (!a || !b) return std::nullopt;
        const Vector3 f = a->point - b->point;
        const double scale = 1.0 + std::fabs(a->point.x()) + std::fabs(a->point.y()) + std::fabs(a->point.z());
        if (f.length() < 1e-13 * scale) return x;
        const Vector3 column[4] = {a->derivativeU, a->derivativeV, -b->derivativeU, -b->derivativeV};
        double m[3][4];
        for (int c = 0; c < 3; ++c) {
            const Vector3& j = column[free[c]];
            m[0][c] = j.x();
            m[1][c] = j.y();
            m[2][c] = j.z();
        }
        m[0][3] = -f.x();
        m[1][3] = -f.y();
        m[2][3] = -f.z();
        for (int l = 0; l < 3; ++l) {
            int pivot = l;
            for (int r = l + 1; r < 3; ++r) {
                if (std::fabs(m[r][l]) > std::fabs(m[pivot][l])) pivot = r;
            }
            if (std::fabs(m[pivot][l]) < 1e-14) return std::nullopt;
            for (int c = 0; c < 4; ++c) std::swap(m[l][c], m[pivot][c]);
            for (int r = 0; r < 3; ++r) {
                if (r == l) continue;
                const double factor = m[r][l] / m[l][l];
                for (int c = 0; c < 4; ++c) m[r][c] -= factor * m[l][c];
            }
        }
        double stepLength = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double step = m[c][3] / m[c][c];
            x[free[c]] += step;
            stepLength += std::fabs(step);
        }
        if (!std::isfinite(stepLength) || stepLength > 1e3) return std::nullopt;
    }
    const std::optional<SurfaceEvaluation> a = evaluateAt(s1, x[0], x[1]);
    const std::optional<SurfaceEvaluation> b = evaluateAt(s2, x[2], x[3]);
    if (a && b && (a->point - b->point).length() < 1e-11) return x;
    return std::nullopt;
}

// Roots inside the rectangles: each parameter in turn held at `slices`
// values, the other three started from a grid of `grid`^3 points.
inline std::vector<Root> sampledIntersection(const AnalyticSurface& s1, const SurfaceParameterDomain& r1,
                                             const AnalyticSurface& s2, const SurfaceParameterDomain& r2,
                                             int slices = 16, int grid = 7) {
    const ParameterDomain range[4] = {r1.u, r1.v, r2.u, r2.v};
    std::vector<Root> roots;
    for (int fixed = 0; fixed < 4; ++fixed) {
        for (int i = 0; i <= slices; ++i) {
            Root start{};
            start[fixed] = range[fixed].lower + range[fixed].width() * (i + 0.37) / (slices + 1);
            int free[3];
            for (int k = 0, n = 0; k < 4; ++k) {
                if (k != fixed) free[n++] = k;
            }
            for (int a = 0; a < grid; ++a) {
                for (int b = 0; b < grid; ++b) {
                    for (int c = 0; c < grid; ++c) {
                        const int index[3] = {a, b, c};
                        for (int n = 0; n < 3; ++n) {
                            const ParameterDomain& d = range[free[n]];
                            start[free[n]] = d.lower + d.width() * (index[n] + 0.5) / grid;
                        }
                        const std::optional<Root> root = newtonRoot(s1, s2, start, fixed);
                        if (root && insideRectangles(*root, r1, r2)) roots.push_back(*root);
                    }
                }
            }
        }
    }
    return roots;
}

}  // namespace morvi::geometry::test
