#pragma once

// The trimmed faces of the trim benchmarks, described once in parameter
// space so that both classifiers see the same boundaries and points: a
// plane, a cylinder patch and a sphere patch with circular holes, and a
// bicubic B-spline patch bounded by spline edges with a hole.

#include <cstdint>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/trims/native_trim_loop.h"

namespace morvi::bench {

inline constexpr double pi = 3.141592653589793;

enum class FaceKind { plane, cylinder, sphere, bspline };

struct BenchPiece {
    geometry::ParametricCurve curve;
    double lower;
    double upper;
    bool sameSense;
};

struct BenchLoop {
    bool inner;
    std::vector<BenchPiece> pieces;
};

struct BenchFace {
    FaceKind kind;
    std::vector<BenchLoop> loops;
    double uMin, uMax, vMin, vMax;
};

inline BenchPiece segment(double u0, double v0, double u1, double v1) {
    return {geometry::ParameterLine(geometry::ParameterPoint2(u0, v0), {u1 - u0, v1 - v0}, {0.0, 1.0}), 0.0, 1.0, true};
}

// Holes run clockwise.
inline BenchLoop hole(double cu, double cv, double r) {
    return {true,
            {{geometry::ParameterCircle(geometry::ParameterPoint2(cu, cv), {r, 0.0}, {0.0, r}, {0.0, 2 * pi}), 0.0,
              2 * pi, false}}};
}

inline BenchLoop rectangle(double u0, double v0, double u1, double v1) {
    return {false,
            {segment(u0, v0, u1, v0), segment(u1, v0, u1, v1), segment(u1, v1, u0, v1), segment(u0, v1, u0, v0)}};
}

// A cubic edge from a to b bulging sideways by `bulge`.
inline BenchPiece bulgingEdge(double ua, double va, double ub, double vb, double bulge) {
    const double nu = -(vb - va), nv = ub - ua;
    std::vector<geometry::ParameterPoint2> points;
    for (int i = 0; i < 6; ++i) {
        const double f = i / 5.0;
        const double side = (i == 0 || i == 5) ? 0.0 : bulge * ((i % 2) ? 1.0 : -0.5);
        points.emplace_back(ua + f * (ub - ua) + side * nu, va + f * (vb - va) + side * nv);
    }
    return {geometry::ParameterBSplineCurve(3, points, {0.0, 0.4, 0.7, 1.0}, {4, 1, 1, 4}, false, false), 0.0, 1.0,
            true};
}

inline std::vector<BenchFace> benchFaces() {
    std::vector<BenchFace> faces;
    faces.push_back({FaceKind::plane, {rectangle(0, 0, 4, 3), hole(1, 1.5, 0.6), hole(3, 1.5, 0.6)}, 0, 4, 0, 3});
    faces.push_back({FaceKind::cylinder, {rectangle(0.5, 0, 5.5, 3), hole(3, 1.5, 0.8)}, 0.5, 5.5, 0, 3});
    faces.push_back({FaceKind::sphere, {rectangle(0.5, -1, 3.5, 1), hole(2, 0, 0.5)}, 0.5, 3.5, -1, 1});
    faces.push_back({FaceKind::bspline,
                     {{false,
                       {bulgingEdge(0.1, 0.1, 0.9, 0.1, 0.05), bulgingEdge(0.9, 0.1, 0.9, 0.9, 0.05),
                        bulgingEdge(0.9, 0.9, 0.1, 0.9, 0.05), bulgingEdge(0.1, 0.9, 0.1, 0.1, 0.05)}},
                      hole(0.5, 0.5, 0.15)},
                     0.05,
                     0.95,
                     0.05,
                     0.95});
    return faces;
}

inline std::vector<geometry::NativeTrimLoop> nativeLoops(const BenchFace& face) {
    std::vector<geometry::NativeTrimLoop> loops;
    std::uint64_t index = 0;
    for (const BenchLoop& loop : face.loops) {
        geometry::NativeTrimLoop native{loop.inner, {}};
        for (const BenchPiece& piece : loop.pieces)
            native.occurrences.push_back({++index, piece.curve, piece.lower, piece.upper, piece.sameSense});
        loops.push_back(std::move(native));
    }
    return loops;
}

// A 48 x 48 grid over the face's parameter box, widened by a tenth.
inline std::vector<geometry::ParameterPoint2> benchPoints(const BenchFace& face) {
    std::vector<geometry::ParameterPoint2> points;
    const double du = (face.uMax - face.uMin) * 0.1, dv = (face.vMax - face.vMin) * 0.1;
    constexpr int n = 48;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            points.emplace_back(face.uMin - du + (face.uMax - face.uMin + 2 * du) * (i + 0.37) / n,
                                face.vMin - dv + (face.vMax - face.vMin + 2 * dv) * (j + 0.61) / n);
        }
    }
    return points;
}

inline const char* faceName(FaceKind kind) {
    switch (kind) {
        case FaceKind::plane:
            return "plane";
        case FaceKind::cylinder:
            return "cylinder";
        case FaceKind::sphere:
            return "sphere";
        default:
            return "bspline";
    }
}

}  // namespace morvi::bench
