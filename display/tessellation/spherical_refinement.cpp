#include "display/tessellation/spherical_refinement.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::display {
namespace {

using geometry::Point3;
using SphereEdge = std::pair<std::uint64_t, std::uint64_t>;

constexpr int kSphericalRefinementPasses = 24;

SphereEdge sphereEdge(std::uint64_t a, std::uint64_t b) { return {std::min(a, b), std::max(a, b)}; }

Point3 middleOf(const Point3& a, const Point3& b) { return a + (b - a) * 0.5; }

double centroidDistance(const geometry::SphericalSurface& sphere, const std::vector<Point3>& points,
                        const PolygonTriangle& t) {
    const Point3& a = points[t[0]];
    const Point3 centroid = a + ((points[t[1]] - a) + (points[t[2]] - a)) * (1.0 / 3.0);
    return std::abs(sphere.signedDistance(centroid));
}

}  // namespace

Point3 sphericalPoint(const geometry::SphericalSurface& sphere, const Point2& parameter, bool sameSense) {
    const double r = sphere.radius();
    const double sign = sameSense ? 1.0 : -1.0;
    const geometry::ParameterDomain& latitudes = sphere.domain().v;
    const double latitude = std::clamp(sign * parameter.y / r, latitudes.lower, latitudes.upper);
    return sphere.evaluatePeriodic(parameter.x / r, latitude).point;
}

SphericalTriangulation refineSphericalTriangulation(const geometry::SphericalSurface& sphere,
                                                    SphericalTriangulation input, bool sameSense, double chord,
                                                    std::uint64_t vertexBudget, std::uint64_t triangleBudget) {
    std::vector<Point2>& parameters = input.parameters;
    std::vector<Point3>& points = input.points;
    std::vector<PolygonTriangle>& triangles = input.triangles;
    if (points.size() != parameters.size()) {
        throw std::invalid_argument("Spherical tessellation parameter and point counts disagree");
    }
    if (vertexBudget < points.size() || triangleBudget < triangles.size()) {
        throw std::length_error("Spherical tessellation limit exceeded");
    }
    std::set<SphereEdge> boundary;
    const std::uint64_t n = points.size();
    for (std::uint64_t i = 0; i < n; ++i) boundary.insert(sphereEdge(i, (i + 1) % n));

    const auto addVertex = [&](const Point2& parameter) {
        if (points.size() >= vertexBudget) throw std::length_error("Spherical tessellation vertex limit exceeded");
        parameters.push_back(parameter);
        points.push_back(sphericalPoint(sphere, parameter, sameSense));
        return static_cast<std::uint64_t>(points.size() - 1);
    };
    for (int pass = 0;; ++pass) {
        if (pass == kSphericalRefinementPasses) {
            throw std::runtime_error("Spherical tessellation could not satisfy tolerance before its iteration limit");
        }
        std::map<SphereEdge, std::uint64_t> splits;
        std::vector<bool> centroidMarks(triangles.size(), false);
        bool anyMark = false;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            bool hasSplit = false;
            for (int k = 0; k < 3; ++k) {
                const SphereEdge edge = sphereEdge(triangles[t][k], triangles[t][(k + 1) % 3]);
                if (boundary.count(edge) != 0) continue;
                const Point3 mid = middleOf(points[edge.first], points[edge.second]);
                if (std::abs(sphere.signedDistance(mid)) > chord) {
                    splits.emplace(edge, 0);
                    hasSplit = true;
                }
            }
            if (!hasSplit && centroidDistance(sphere, points, triangles[t]) > chord) {
                centroidMarks[t] = true;
                anyMark = true;
            }
        }
        if (splits.empty() && !anyMark) break;
        for (auto& [edge, vertex] : splits) {
            const Point2& a = parameters[edge.first];
            const Point2& b = parameters[edge.second];
            vertex = addVertex({(a.x + b.x) * 0.5, (a.y + b.y) * 0.5});
        }
        std::vector<PolygonTriangle> rebuilt;
        const auto push = [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
            if (rebuilt.size() >= triangleBudget) {
                throw std::length_error("Spherical tessellation triangle limit exceeded");
            }
            rebuilt.push_back({a, b, c});
        };
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const std::uint64_t f = triangles[t][0], g = triangles[t][1], h = triangles[t][2];
            const auto split = [&](std::uint64_t x, std::uint64_t y) -> std::int64_t {
                const auto found = splits.find(sphereEdge(x, y));
                return found == splits.end() ? -1 : static_cast<std::int64_t>(found->second);
            };
            const std::int64_t tv = split(f, g), wv = split(g, h), rv = split(h, f);
            const auto T = static_cast<std::uint64_t>(tv), W = static_cast<std::uint64_t>(wv),
                       R = static_cast<std::uint64_t>(rv);
            const bool fg = tv >= 0, gh = wv >= 0, hf = rv >= 0;
            if (!fg && !gh && !hf) {
                if (!centroidMarks[t]) {
                    push(f, g, h);
                    continue;
                }
                const Point2& a = parameters[f];
                const Point2& b = parameters[g];
                const Point2& c = parameters[h];
                const std::uint64_t centre = addVertex({(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0});
                push(f, g, centre);
                push(g, h, centre);
                push(h, f, centre);
            } else if (fg && gh && hf) {
                push(f, T, R);
                push(T, g, W);
                push(R, W, h);
                push(T, W, R);
            } else if (fg && gh) {
                push(g, W, T);
                push(f, T, h);
                push(T, W, h);
            } else if (gh && hf) {
                push(h, R, W);
                push(f, g, W);
                push(f, W, R);
            } else if (hf && fg) {
                push(f, T, R);
                push(T, g, h);
                push(T, h, R);
            } else if (fg) {
                push(f, T, h);
                push(T, g, h);
            } else if (gh) {
                push(f, g, W);
                push(f, W, h);
            } else {
                push(f, g, R);
                push(R, g, h);
            }
        }
        triangles = std::move(rebuilt);
    }
    double facing = 0.0;
    for (const PolygonTriangle& t : triangles) {
        const Point3& a = points[t[0]];
        geometry::Vector3 normal = sphere.normalAt(a).vector();
        if (!sameSense) normal = -normal;
        facing += geometry::dot(normal, geometry::cross(points[t[1]] - a, points[t[2]] - a));
    }
    if (facing < 0.0) {
        for (PolygonTriangle& t : triangles) std::swap(t[1], t[2]);
    }
    return input;
}

}  // namespace morvi::display
