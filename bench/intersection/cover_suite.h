#pragma once

// The surface pairs of the intersection benchmarks, described as plain data
// so that this kernel and the reference library build the same surfaces.

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace morvi::bench {

inline constexpr double kPi = std::numbers::pi;

enum class SurfaceShape { plane, cylinder, cone, sphere, torus, waveSheet, foldSheet, vase };

struct BenchSurface {
    SurfaceShape shape;
    std::array<double, 3> origin{0, 0, 0};
    std::array<double, 3> axis{0, 0, 1};  // the normal of a plane
    std::array<double, 3> reference{1, 0, 0};
    double size1 = 0;                             // radius, major radius or reference radius
    double size2 = 0;                             // minor radius or semi-angle
    std::array<double, 4> rectangle{0, 1, 0, 1};  // u0, u1, v0, v1
};

struct BenchPair {
    std::string name;
    BenchSurface first;
    BenchSurface second;
};

// The control points of the two spline sheets, 5 x 5 with one interior knot
// in each direction (degree 3).
inline std::array<double, 3> sheetPoint(SurfaceShape shape, double s, double t) {
    if (shape == SurfaceShape::waveSheet) return {3 * s, 3 * t, 0.4 * std::sin(3 * s) * std::cos(2 * t)};
    return {1.4 + 0.3 * std::sin(2 * t), 3 * s - 0.2, 2 * t - 1};
}

// The profile of the vase, (radius, height), degree 3, knots 0, 0.5, 1.
inline const std::array<std::array<double, 2>, 5>& vaseProfile() {
    static const std::array<std::array<double, 2>, 5> points{{{2, 0}, {3, 1}, {1, 2}, {1.5, 3}, {2.5, 4}}};
    return points;
}

inline std::vector<BenchPair> benchmarkPairs() {
    const double turn = 2 * kPi;
    const BenchSurface cylinderZ{SurfaceShape::cylinder, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, {0, turn, -2, 2}};
    const BenchSurface sphere{SurfaceShape::sphere,        {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0,
                              {0, turn, -kPi / 2, kPi / 2}};
    const BenchSurface torus{SurfaceShape::torus, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0.5, {0, turn, 0, turn}};
    std::vector<BenchPair> pairs;
    pairs.push_back(
        {"plane_cylinder", {SurfaceShape::plane, {0, 0, 0.2}, {0, 1, 2}, {1, 0, 0}, 0, 0, {-3, 3, -3, 3}}, cylinderZ});
    pairs.push_back({"crossed_cylinders_unequal",
                     cylinderZ,
                     {SurfaceShape::cylinder, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.6, 0, {0, turn, -2, 2}}});
    pairs.push_back({"crossed_cylinders_equal",
                     {SurfaceShape::cylinder, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 0, {0.5, turn - 0.5, -2, 2}},
                     {SurfaceShape::cylinder, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, 0, {0.5, turn - 0.5, -2, 2}}});
    pairs.push_back({"cone_cylinder",
                     {SurfaceShape::cone, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0.3, {0, turn, -1, 2}},
                     {SurfaceShape::cylinder, {0.8, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, {0, turn, -2, 3}}});
    pairs.push_back(
        {"torus_plane_tangent", {SurfaceShape::plane, {1.5, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0, {-4, 4, -4, 4}}, torus});
    pairs.push_back(
        {"sphere_sphere",
         sphere,
         {SurfaceShape::sphere, {1.2, 0.3, 0.1}, {0, 0, 1}, {1, 0, 0}, 1, 0, {0, turn, -kPi / 2, kPi / 2}}});
    pairs.push_back({"coaxial_sphere_cylinder",
                     {SurfaceShape::sphere, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 5, 0, {0, turn, -kPi / 2, kPi / 2}},
                     {SurfaceShape::cylinder, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 3, 0, {0, turn, -6, 6}}});
    pairs.push_back({"bspline_bspline", {SurfaceShape::waveSheet}, {SurfaceShape::foldSheet}});
    pairs.push_back({"revolution_plane",
                     {SurfaceShape::plane, {1.2, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0, {-4, 4, -1, 5}},
                     {SurfaceShape::vase, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0, 0, {0, turn, 0, 1}}});
    return pairs;
}

}  // namespace morvi::bench
