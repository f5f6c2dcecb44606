#include "display/tessellation/trimmed_face_triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "display/tessellation/degenerate_triangles.h"
#include "display/tessellation/surface_normals.h"
#include "display/tessellation/tessellation_guards.h"
#include "display/tessellation/tessellation_settings.h"
#include "display/triangulation/constrained_triangulation.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector_angle.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/revolution_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "geometry/surfaces/toroidal_surface.h"

namespace morvi::display {
namespace {

using geometry::Point3;
using geometry::Vector3;

// Each inserted point beyond the loops costs a vertex; this caps one face.
constexpr std::uint64_t kTrimmedFaceInsertionBudget = 250'000;

// The point with its first partials, each kind with its own parameter
// treatment (clamped, snapped or periodic).
// Cylinder, cone, sphere and surface of revolution.
template <class Surface>
geometry::SurfaceDerivatives trimmedPartials(const Surface& s, double u, double v) {
    const geometry::SurfaceEvaluation e = surfaceEvaluationAt(s, u, v);
    return {e.point, e.derivativeU, e.derivativeV};
}
geometry::SurfaceDerivatives trimmedPartials(const geometry::ToroidalSurface& s, double u, double v) {
    const geometry::SurfaceEvaluation e = s.evaluatePeriodic(u, v);
    return {e.point, e.derivativeU, e.derivativeV};
}
geometry::SurfaceDerivatives trimmedPartials(const geometry::BSplineSurface& s, double u, double v) {
    return surfaceDerivativesAt(s, u, v);
}
geometry::SurfaceDerivatives trimmedPartials(const geometry::RationalBSplineSurface& s, double u, double v) {
    return surfaceDerivativesAt(s, u, v);
}

template <class Surface>
Point3 trimmedPoint(const Surface& s, double u, double v) {
    return surfacePointAt(s, u, v);
}
template <>
Point3 trimmedPoint(const geometry::ToroidalSurface& s, double u, double v) {
    return s.evaluatePeriodic(u, v).point;
}

double clampedLerp(double low, double high, double t, const geometry::ParameterDomain& domain) {
    const double value = t <= 0.0 ? low : (t >= 1.0 ? high : low + t * (high - low));
    return std::clamp(value, domain.lower, domain.upper);
}

struct MetricScales {
    double su = 0.0;
    double sv = 0.0;
};

// Mean lengths of Su and Sv over a 5 x 5 grid of the loops' parameter box,
// so that a unit step in the scaled plane moves about a unit on the surface.
template <class Surface>
std::optional<MetricScales> metricScales(const Surface& surface, const ParameterLoops& loops) {
    const geometry::SurfaceParameterDomain& domain = surface.domain();
    double uMin = 0.0, uMax = 0.0, vMin = 0.0, vMax = 0.0;
    bool first = true;
    for (const auto& loop : loops) {
        for (const Point2& p : loop) {
            if (first) {
                uMin = uMax = p.x;
                vMin = vMax = p.y;
                first = false;
                continue;
            }
            uMin = std::min(uMin, p.x);
            uMax = std::max(uMax, p.x);
            vMin = std::min(vMin, p.y);
            vMax = std::max(vMax, p.y);
        }
    }
    if (first) return std::nullopt;
    double sumU = 0.0, sumV = 0.0;
    int count = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const double u = clampedLerp(uMin, uMax, (i + 0.5) / 5.0, domain.u);
            const double v = clampedLerp(vMin, vMax, (j + 0.5) / 5.0, domain.v);
            const geometry::SurfaceDerivatives d = trimmedPartials(surface, u, v);
            const double lu = d.derivativeU.length();
            const double lv = d.derivativeV.length();
            if (!std::isfinite(lu) || !std::isfinite(lv)) continue;
            sumU += lu;
            sumV += lv;
            ++count;
        }
    }
    if (count == 0 || !(sumU > 0.0) || !(sumV > 0.0)) return std::nullopt;
    return MetricScales{sumU / count, sumV / count};
}

// Unit normals of triangulation vertices, each evaluated at most once and
// only when a test asks for it.
template <class Surface>
class TrimmedNormalCache {
public:
    TrimmedNormalCache(const Surface& surface, const std::vector<Point2>& parameters)
        : surface_(surface), parameters_(parameters) {}

    const geometry::Direction3& normal(std::uint64_t index) {
        if (index >= normals_.size()) normals_.resize(std::max<std::size_t>(parameters_.size(), index + 1));
        std::optional<geometry::Direction3>& entry = normals_[index];
        if (!entry) {
            const Point2& p = parameters_[index];
            entry = inwardSurfaceNormal(surface_, p.x, p.y, surface_.domain());
        }
        return *entry;
    }

private:
    const Surface& surface_;
    const std::vector<Point2>& parameters_;
    std::vector<std::optional<geometry::Direction3>> normals_;
};

double squaredDistance2(const Point2& a, const Point2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

template <class Surface>
bool triangulateTrimmedFaceOf(const Surface& surface, DisplayFaceId face, bool orientation,
                              const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                              const TessellationTolerances& tolerances, const TessellationLimits& limits,
                              DisplayMesh& mesh) {
    const auto scales = metricScales(surface, parameterLoops);
    if (!scales) return false;
    const double su = scales->su;
    const double sv = scales->sv;

    std::vector<std::vector<Point2>> scaledLoops;
    std::vector<Point2> parameters;
    std::vector<Point3> points;
    scaledLoops.reserve(parameterLoops.size());
    for (std::size_t l = 0; l < parameterLoops.size(); ++l) {
        std::vector<Point2>& scaled = scaledLoops.emplace_back();
        for (std::size_t k = 0; k < parameterLoops[l].size(); ++k) {
            const Point2& p = parameterLoops[l][k];
            scaled.push_back({su * p.x, sv * p.y});
            parameters.push_back(p);
            points.push_back(pointLoops.at(l).at(k));
        }
    }
    const std::uint64_t loopPointCount = parameters.size();

    std::optional<ConstrainedTriangulation> built;
    try {
        built.emplace(scaledLoops);
    } catch (const std::invalid_argument&) {
        return false;
    }
    ConstrainedTriangulation& cdt = *built;
    for (int k = 0; k < 3; ++k) {
        parameters.push_back({0.0, 0.0});
        points.emplace_back(0.0, 0.0, 0.0);
    }

    const std::uint64_t used = mesh.vertices.size();
    const std::uint64_t remaining = limits.maxVertices > used ? limits.maxVertices - used : 0;
    const std::uint64_t faceBudget = std::min(loopPointCount + kTrimmedFaceInsertionBudget, remaining);

    const geometry::SurfaceParameterDomain& domain = surface.domain();
    TrimmedNormalCache<Surface> normals(surface, parameters);
    const auto normalAt = [&](const Point2& p) { return inwardSurfaceNormal(surface, p.x, p.y, domain); };
    const double chord = tolerances.chord;
    const double angleLimit = tolerances.normalAngle;

    for (std::uint64_t t = 0; t < cdt.triangles.size(); ++t) {
        const ConstrainedTriangle triangle = cdt.triangles[t];
        if (!triangle.alive || !triangle.interior) continue;
        if (cdt.points.size() - 3 > faceBudget) return false;
        const auto [ia, ib, ic] = triangle.vertices;
        const Point2& pa = parameters[ia];
        const Point2& pb = parameters[ib];
        const Point2& pc = parameters[ic];

        bool split = false;
        const Point2 centroid{(pa.x + pb.x + pc.x) / 3.0, (pa.y + pb.y + pc.y) / 3.0};
        const Point3 g3 = points[ia] + ((points[ib] - points[ia]) + (points[ic] - points[ia])) * (1.0 / 3.0);
        if ((trimmedPoint(surface, centroid.x, centroid.y) - g3).length() > chord) {
            split = true;
        } else {
            const Vector3 sum = normals.normal(ia).vector() + normals.normal(ib).vector() + normals.normal(ic).vector();
            if (geometry::angleBetween(normalAt(centroid).vector(), sum) > angleLimit) split = true;
        }
        for (int k = 0; k < 3 && !split; ++k) {
            if (triangle.constrained[k]) continue;
            const std::uint64_t e = triangle.vertices[(k + 1) % 3];
            const std::uint64_t f = triangle.vertices[(k + 2) % 3];
            const Point2 mid{(parameters[e].x + parameters[f].x) * 0.5, (parameters[e].y + parameters[f].y) * 0.5};
            const Point3 m = points[e] + (points[f] - points[e]) * 0.5;
            if ((trimmedPoint(surface, mid.x, mid.y) - m).length() > chord) {
                split = true;
                break;
            }
            const Vector3 sum = normals.normal(e).vector() + normals.normal(f).vector();
            if (geometry::angleBetween(normalAt(mid).vector(), sum) > angleLimit) split = true;
        }
        if (!split) continue;

        const Point2 a = cdt.points[ia];
        const Point2 b = cdt.points[ib];
        const Point2 c = cdt.points[ic];
        const double longest =
            std::sqrt(std::max({squaredDistance2(a, b), squaredDistance2(b, c), squaredDistance2(c, a)}));
        if (longest <= chord * 0.001) continue;
        const double orient = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const Point2 g{(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0};
        PointInsertion insertion;
        if (orient > 0.0) {
            const double a2 = a.x * a.x + a.y * a.y;
            const double b2 = b.x * b.x + b.y * b.y;
            const double c2 = c.x * c.x + c.y * c.y;
            const Point2 q{((b.y - c.y) * a2 + (c.y - a.y) * b2 + (a.y - b.y) * c2) / (2.0 * orient),
                           ((c.x - b.x) * a2 + (a.x - c.x) * b2 + (b.x - a.x) * c2) / (2.0 * orient)};
            insertion = cdt.insertPoint(q, true);
            if (!insertion.inserted) insertion = cdt.insertPoint(g, false);
        } else {
            insertion = cdt.insertPoint(g, false);
        }
        if (!insertion.inserted) continue;
        const Point2 stored = cdt.points[insertion.index];
        const Point2 uv{stored.x / su, stored.y / sv};
        parameters.push_back(uv);
        points.push_back(trimmedPoint(surface, uv.x, uv.y));
    }

    if (!triangulationCoversLoops(cdt, scaledLoops)) return false;
    std::vector<IndexTriangle> kept = cdt.interiorTriangles();
    removeDegenerateTriangles(kept, points);

    constexpr std::uint64_t kUnused = ~std::uint64_t{0};
    std::vector<std::uint64_t> number(points.size(), kUnused);
    std::vector<std::uint64_t> order;
    for (const IndexTriangle& tri : kept) {
        for (std::uint64_t v : tri) {
            if (number[v] != kUnused) continue;
            number[v] = order.size();
            order.push_back(v);
        }
    }
    if (order.empty()) return false;
    // A loop point may go unused when a collapsed triangle took it (the
    // second copy of a pole); its position must still be in the mesh.
    for (std::uint64_t k = 0; k < loopPointCount; ++k) {
        if (number[k] != kUnused) continue;
        const bool twin =
            std::any_of(order.begin(), order.end(), [&](std::uint64_t v) { return points[v] == points[k]; });
        if (!twin) return false;
    }

    requireCapacity(mesh.vertices.size(), order.size(), limits.maxVertices, "Trimmed spline vertex limit exceeded");
    requireCapacity(mesh.triangles.size(), kept.size(), limits.maxTriangles, "Trimmed spline triangle limit exceeded");

    const std::uint64_t base = mesh.vertices.size();
    for (std::uint64_t v : order) {
        const geometry::Direction3 n = normalAt(parameters[v]);
        const Vector3 normal = orientation ? n.vector() : geometry::Direction3(-n.vector()).vector();
        appendMeshVertex(mesh, points[v], normal);
    }
    for (const IndexTriangle& tri : kept) {
        const auto ia = static_cast<std::uint32_t>(base + number[tri[0]]);
        const auto ib = static_cast<std::uint32_t>(base + number[tri[1]]);
        const auto ic = static_cast<std::uint32_t>(base + number[tri[2]]);
        if (orientation) {
            mesh.triangles.push_back({ia, ib, ic, 0, face});
        } else {
            mesh.triangles.push_back({ia, ic, ib, 0, face});
        }
    }
    return true;
}

}  // namespace

bool triangulationCoversLoops(const ConstrainedTriangulation& triangulation,
                              const std::vector<std::vector<Point2>>& loops) {
    if (loops.empty()) return false;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> edgeUses;
    double triangleArea = 0.0;
    for (const IndexTriangle& t : triangulation.interiorTriangles()) {
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t a = t[k];
            const std::uint64_t b = t[(k + 1) % 3];
            ++edgeUses[{std::min(a, b), std::max(a, b)}];
        }
        const Point2& pa = triangulation.points[t[0]];
        const Point2& pb = triangulation.points[t[1]];
        const Point2& pc = triangulation.points[t[2]];
        triangleArea += 0.5 * ((pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y));
    }
    double regionArea = 0.0;
    std::uint64_t first = 0;
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const std::vector<Point2>& loop = loops[l];
        const std::uint64_t m = loop.size();
        double twiceArea = 0.0;
        for (std::uint64_t j = 0; j < m; ++j) {
            const std::uint64_t a = first + j;
            const std::uint64_t b = first + (j + 1) % m;
            const auto found = edgeUses.find({std::min(a, b), std::max(a, b)});
            if (found == edgeUses.end() || found->second != 1) return false;
            const Point2& p = loop[j];
            const Point2& q = loop[(j + 1) % m];
            twiceArea += p.x * q.y - p.y * q.x;
        }
        const double area = 0.5 * std::abs(twiceArea);
        regionArea += l == 0 ? area : -area;
        first += m;
    }
    return regionArea > 0.0 && std::abs(triangleArea - regionArea) <= 1e-6 * regionArea;
}

#define MORVI_TRIMMED_FACE_MEMBER(SurfaceType)                                                                      \
    bool triangulateTrimmedFace(const SurfaceType& surface, DisplayFaceId face, bool orientation,                   \
                                const ParameterLoops& parameterLoops, const PointLoops& pointLoops,                 \
                                const TessellationTolerances& tolerances, const TessellationLimits& limits,         \
                                DisplayMesh& mesh) {                                                                \
        return triangulateTrimmedFaceOf(surface, face, orientation, parameterLoops, pointLoops, tolerances, limits, \
                                        mesh);                                                                      \
    }
MORVI_TRIMMED_FACE_MEMBER(geometry::CylindricalSurface)
MORVI_TRIMMED_FACE_MEMBER(geometry::ConicalSurface)
MORVI_TRIMMED_FACE_MEMBER(geometry::SphericalSurface)
MORVI_TRIMMED_FACE_MEMBER(geometry::ToroidalSurface)
MORVI_TRIMMED_FACE_MEMBER(geometry::BSplineSurface)
MORVI_TRIMMED_FACE_MEMBER(geometry::RationalBSplineSurface)
MORVI_TRIMMED_FACE_MEMBER(geometry::RevolutionSurface)
#undef MORVI_TRIMMED_FACE_MEMBER

}  // namespace morvi::display
