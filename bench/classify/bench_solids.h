#pragma once

// The solids and points of the classification benchmarks, shared by the
// native and the reference runs so that both answer the same questions.

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/topology/trims/face_fixtures.h"

namespace morvi::bench {

enum class SolidKind { box, cylinder, sphere, torus, cone, splineLens };

struct BenchSolid {
    std::shared_ptr<const topology::Brep> brep;
    topology::BodyId body;
    // Positive inside, negative outside.
    std::function<double(double, double, double)> clearance;
    double low[3];
    double high[3];
};

inline constexpr double benchPi = 3.141592653589793;
// Box 2 x 3 x 4; cylinder radius 2 height 5; sphere radius 3; torus R 3 r 1;
// cone radius 1, half-angle 0.3, slant 2; lens: cubic bump of height 1.125
// over the square [0, 3]^2. All about the z axis through the origin.
inline constexpr double coneAngle = 0.3;

inline std::vector<topology::trimtest::UvPiece> benchRectangle(double u0, double v0, double u1, double v1) {
    using topology::trimtest::uvSegment;
    return {uvSegment(u0, v0, u1, v0), uvSegment(u1, v0, u1, v1), uvSegment(u1, v1, u0, v1), uvSegment(u0, v1, u0, v0)};
}

inline topology::FaceId benchFace(topology::trimtest::FaceTrimBuilder& b, const geometry::AnalyticSurface& surface,
                                  const std::vector<topology::trimtest::UvPiece>& pieces) {
    b.addSurface(surface);
    return b.addFace(surface.id(), {b.addUvBound(surface, pieces, topology::FaceBoundRole::outer)});
}

inline topology::BodyId benchBody(topology::trimtest::FaceTrimBuilder& b, const std::vector<topology::FaceId>& faces) {
    const topology::ShellId shell = b.nextId<topology::ShellId>();
    b.storage.shells.push_back({shell, faces, topology::ShellRole::outer, true, std::nullopt});
    const topology::BodyId body = b.nextId<topology::BodyId>();
    b.storage.bodies.push_back({body, {shell}, true, std::nullopt});
    return body;
}

inline geometry::PlanarSurface benchPlane(topology::trimtest::FaceTrimBuilder& b, geometry::Point3 origin,
                                          geometry::Direction3 normal, geometry::Direction3 x) {
    return geometry::PlanarSurface(b.nextId<topology::SurfaceId>(), origin, normal, x);
}

inline BenchSolid makeBenchSolid(SolidKind kind) {
    using geometry::Direction3;
    using geometry::Point3;
    using topology::trimtest::uvCircle;
    topology::trimtest::FaceTrimBuilder b(70);
    const geometry::AxisPlacement3 z(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double twoPi = 2 * benchPi;
    std::vector<topology::FaceId> faces;
    BenchSolid solid;
    switch (kind) {
        case SolidKind::box: {
            const double size[3] = {2, 3, 4};
            for (int axis = 0; axis < 3; ++axis) {
                const int a = (axis + 1) % 3, c = (axis + 2) % 3;
                auto unit = [](int i) { return Direction3(i == 0, i == 1, i == 2); };
                for (double at : {0.0, size[axis]}) {
                    double o[3] = {0, 0, 0};
                    o[axis] = at;
                    faces.push_back(benchFace(b, benchPlane(b, Point3(o[0], o[1], o[2]), unit(axis), unit(a)),
                                              benchRectangle(0, 0, size[a], size[c])));
                }
            }
            solid.clearance = [](double x, double y, double zz) { return std::min({x, 2 - x, y, 3 - y, zz, 4 - zz}); };
            solid = {nullptr, {}, solid.clearance, {0, 0, 0}, {2, 3, 4}};
            break;
        }
        case SolidKind::cylinder: {
            faces.push_back(benchFace(
                b, geometry::CylindricalSurface(b.nextId<topology::SurfaceId>(), z, 2.0, {{0, twoPi}, {0, 5}}),
                benchRectangle(0, 0, twoPi, 5)));
            for (double at : {0.0, 5.0})
                faces.push_back(benchFace(b, benchPlane(b, Point3(0, 0, at), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                          {uvCircle(0, 0, 2.0, true)}));
            solid = {nullptr,
                     {},
                     [](double x, double y, double zz) {
                         return std::min({2 - std::hypot(x, y), zz, 5 - zz});
                     },
                     {-2, -2, 0},
                     {2, 2, 5}};
            break;
        }
        case SolidKind::sphere: {
            faces.push_back(benchFace(b,
                                      geometry::SphericalSurface(b.nextId<topology::SurfaceId>(), z, 3.0,
                                                                 {{0, twoPi}, {-benchPi / 2, benchPi / 2}}),
                                      {topology::trimtest::uvSegment(0, -benchPi / 2, twoPi, -benchPi / 2),
                                       topology::trimtest::uvSegment(twoPi, -benchPi / 2, twoPi, benchPi / 2),
                                       topology::trimtest::uvSegment(twoPi, benchPi / 2, 0, benchPi / 2),
                                       topology::trimtest::uvSegment(0, benchPi / 2, 0, -benchPi / 2)}));
            solid = {nullptr,
                     {},
                     [](double x, double y, double zz) { return 3 - std::sqrt(x * x + y * y + zz * zz); },
                     {-3, -3, -3},
                     {3, 3, 3}};
            break;
        }
        case SolidKind::torus: {
            faces.push_back(benchFace(
                b, geometry::ToroidalSurface(b.nextId<topology::SurfaceId>(), z, 3.0, 1.0, {{0, twoPi}, {0, twoPi}}),
                benchRectangle(0, 0, twoPi, twoPi)));
            solid = {nullptr,
                     {},
                     [](double x, double y, double zz) { return 1 - std::hypot(std::hypot(x, y) - 3, zz); },
                     {-4, -4, -1},
                     {4, 4, 1}};
            break;
        }
        case SolidKind::cone: {
            const double top = 2 * std::cos(coneAngle);
            const double topRadius = 1 + 2 * std::sin(coneAngle);
            faces.push_back(benchFace(
                b, geometry::ConicalSurface(b.nextId<topology::SurfaceId>(), z, 1.0, coneAngle, {{0, twoPi}, {0, 2}}),
                benchRectangle(0, 0, twoPi, 2)));
            faces.push_back(benchFace(b, benchPlane(b, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                      {uvCircle(0, 0, 1.0, true)}));
            faces.push_back(benchFace(b, benchPlane(b, Point3(0, 0, top), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                      {uvCircle(0, 0, topRadius, true)}));
            const double slope = std::tan(coneAngle);
            solid = {nullptr,
                     {},
                     [=](double x, double y, double zz) {
                         return std::min({(1 + zz * slope - std::hypot(x, y)) * std::cos(coneAngle), zz, top - zz});
                     },
                     {-topRadius, -topRadius, 0},
                     {topRadius, topRadius, top}};
            break;
        }
        case SolidKind::splineLens: {
            geometry::ControlNet net;
            for (int i = 0; i < 4; ++i) {
                std::vector<Point3> row;
                for (int j = 0; j < 4; ++j)
                    row.emplace_back(i, j, (i == 1 || i == 2) && (j == 1 || j == 2) ? 2.0 : 0.0);
                net.push_back(row);
            }
            faces.push_back(benchFace(b,
                                      geometry::BSplineSurface(b.nextId<topology::SurfaceId>(), 3, 3, net, {0.0, 1.0},
                                                               {4, 4}, {0.0, 1.0}, {4, 4}, false, false, false, false),
                                      benchRectangle(0, 0, 1, 1)));
            faces.push_back(benchFace(b, benchPlane(b, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                      benchRectangle(0, 0, 3, 3)));
            solid = {nullptr,
                     {},
                     [](double x, double y, double zz) {
                         const double s = x / 3, t = y / 3;
                         if (s <= 0 || s >= 1 || t <= 0 || t >= 1) return -1.0;
                         const double height = 2.0 * (3 * s * (1 - s)) * (3 * t * (1 - t));
                         return std::min({zz, (height - zz) / 4.6, x, 3 - x, y, 3 - y});
                     },
                     {0, 0, 0},
                     {3, 3, 1.125}};
            break;
        }
    }
    solid.body = benchBody(b, faces);
    solid.brep = b.build();
    return solid;
}

// Fixed points over the solid's box grown by half a unit, clear of the
// boundary by 1e-3 so that both classifiers have a definite answer.
inline std::vector<geometry::Point3> benchPoints(const BenchSolid& solid, int count) {
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> axes[3] = {
        std::uniform_real_distribution<double>(solid.low[0] - 0.5, solid.high[0] + 0.5),
        std::uniform_real_distribution<double>(solid.low[1] - 0.5, solid.high[1] + 0.5),
        std::uniform_real_distribution<double>(solid.low[2] - 0.5, solid.high[2] + 0.5)};
    std::vector<geometry::Point3> points;
    while (static_cast<int>(points.size()) < count) {
        const double x = axes[0](random), y = axes[1](random), z = axes[2](random);
        if (std::fabs(solid.clearance(x, y, z)) > 1e-3) points.emplace_back(x, y, z);
    }
    return points;
}

}  // namespace morvi::bench
