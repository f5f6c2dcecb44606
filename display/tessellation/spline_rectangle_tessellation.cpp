#include "display/tessellation/spline_rectangle_tessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "display/tessellation/surface_normals.h"
#include "display/tessellation/tessellation_guards.h"
#include "display/tessellation/tessellation_settings.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector_angle.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::display {
namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double kSideMargin = 1e-9;
constexpr double kInsetFraction = 1e-7;
constexpr unsigned kMaxSegmentsPerDirection = 4096;
constexpr std::uint64_t kMaxUniformCells = 262'144;
constexpr std::size_t kMaxBreakpoints = 65'536;
constexpr int kBoundaryBisectionDepth = 12;
constexpr const char* kSegmentLimitMessage =
    "B-spline surface tessellation could not satisfy tolerance before its segment limit";

double lerp(double a, double b, double t) {
    if (t <= 0.0) return a;
    if (t >= 1.0) return b;
    return a + t * (b - a);
}

void requireFiniteParameter(double u, double v) {
    if (!geometry::isFinite(u) || !geometry::isFinite(v)) {
        throw std::invalid_argument("Parameter-space point must be finite");
    }
}

template <class Surface>
struct GridSurface {
    const Surface& surface;
    const geometry::SurfaceParameterDomain& box;

    Point3 snapped(double u, double v) const { return surfacePointAt(surface, u, v); }
    Point3 exact(double u, double v) const { return surface.derivatives(u, v).point; }
    Vector3 normal(double u, double v) const { return inwardSurfaceNormal(surface, u, v, box).vector(); }

    double centroidDeviation(double u, double v, const Point3& a, const Point3& b, const Point3& c) const {
        const Point3 centroid = a + ((b - a) + (c - a)) * (1.0 / 3.0);
        return (snapped(u, v) - centroid).length();
    }

    double cellDeviation(double ua, double va, double ub, double vb) const {
        const Point3 p00 = snapped(ua, va);
        const Point3 p10 = snapped(ub, va);
        const Point3 p11 = snapped(ub, vb);
        const Point3 p01 = snapped(ua, vb);
        return std::max(centroidDeviation((ua + ub + ua) / 3.0, (va + vb + vb) / 3.0, p00, p11, p01),
                        centroidDeviation((ua + ub + ub) / 3.0, (va + va + vb) / 3.0, p00, p10, p11));
    }
};

// The refinement of one direction's breakpoints along the lines of the
// other. otherCount is the other direction's breakpoint count and
// vertexRoom what the mesh can still take: a grid whose interior already
// outgrows it is refused here, before the long refinement runs on.
template <class Surface>
void refineBreakpoints(const GridSurface<Surface>& grid, const TessellationTolerances& tolerances,
                       std::vector<double>& breakpoints, const std::vector<double>& lines, bool alongU,
                       std::size_t otherCount, std::uint64_t vertexRoom) {
    std::vector<double> result{breakpoints.front()};
    std::vector<std::pair<double, double>> stack;
    for (std::size_t k = breakpoints.size() - 1; k >= 1; --k) stack.push_back({breakpoints[k - 1], breakpoints[k]});
    const auto pointAt = [&](double t, double w) { return alongU ? grid.exact(t, w) : grid.exact(w, t); };
    const auto normalAt = [&](double t, double w) { return alongU ? grid.normal(t, w) : grid.normal(w, t); };
    const auto appendBreakpoint = [&](double b) {
        result.push_back(b);
        const std::uint64_t inner = result.size() >= 2 ? result.size() - 2 : 0;
        const std::uint64_t otherInner = otherCount >= 2 ? otherCount - 2 : 0;
        if (otherInner != 0 && inner > vertexRoom / otherInner) {
            throw std::length_error("Display tessellation vertex limit exceeded");
        }
    };
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const double mid = (a + b) * 0.5;
        if (!(mid > a && mid < b)) {
            appendBreakpoint(b);
            continue;
        }
        bool split = false;
        for (double w : lines) {
            const Point3 p0 = pointAt(a, w);
            const Point3 p1 = pointAt(b, w);
            const Point3 pm = pointAt(mid, w);
            const double e = (p1 - p0).length();
            const double g = (pm - (p0 + (p1 - p0) * 0.5)).length();
            const double angle = geometry::angleBetween(normalAt(lerp(a, b, kInsetFraction), w),
                                                        normalAt(lerp(b, a, kInsetFraction), w));
            if (g > tolerances.chord || (angle > tolerances.normalAngle && e > tolerances.chord)) {
                split = true;
                break;
            }
        }
        if (!split) {
            appendBreakpoint(b);
            continue;
        }
        if (result.size() + stack.size() + 2 > kMaxBreakpoints) throw std::runtime_error(kSegmentLimitMessage);
        stack.push_back({mid, b});
        stack.push_back({a, mid});
    }
    breakpoints = std::move(result);
}

struct UniformOutcome {
    unsigned nu = 1;
    unsigned nv = 1;
    bool adaptive = false;
};

template <class Surface>
UniformOutcome uniformRefinement(const GridSurface<Surface>& grid, const geometry::SurfaceParameterDomain& r,
                                 const TessellationTolerances& tolerances) {
    UniformOutcome outcome;
    const double chord = tolerances.chord;
    const double limit = tolerances.normalAngle;
    for (;;) {
        const unsigned nu = outcome.nu;
        const unsigned nv = outcome.nv;
        double m = 0.0, aMax = 0.0, aU = 0.0, aV = 0.0, dU = 0.0, dV = 0.0, lU = 0.0, lV = 0.0, wU = 0.0, wV = 0.0;
        for (unsigned i = 0; i < nu; ++i) {
            const double ua = lerp(r.u.lower, r.u.upper, static_cast<double>(i) / nu);
            const double ub = lerp(r.u.lower, r.u.upper, static_cast<double>(i + 1) / nu);
            for (unsigned j = 0; j < nv; ++j) {
                const double va = lerp(r.v.lower, r.v.upper, static_cast<double>(j) / nv);
                const double vb = lerp(r.v.lower, r.v.upper, static_cast<double>(j + 1) / nv);
                m = std::max(m, grid.cellDeviation(ua, va, ub, vb));
                const double uaIn = lerp(ua, ub, kInsetFraction), ubIn = lerp(ub, ua, kInsetFraction);
                const double vaIn = lerp(va, vb, kInsetFraction), vbIn = lerp(vb, va, kInsetFraction);
                const Vector3 n1 = grid.normal(uaIn, vaIn), n2 = grid.normal(ubIn, vaIn);
                const Vector3 n3 = grid.normal(ubIn, vbIn), n4 = grid.normal(uaIn, vbIn);
                const double a12 = geometry::angleBetween(n1, n2), a23 = geometry::angleBetween(n2, n3);
                const double a34 = geometry::angleBetween(n3, n4), a41 = geometry::angleBetween(n4, n1);
                const double a43 = a34;
                aMax = std::max({aMax, a12, a23, a34, a41});
                const double cellU = std::max(a12, a43);
                const double cellV = std::max(a23, a41);
                aU = std::max(aU, cellU);
                aV = std::max(aV, cellV);
                const Point3 s00 = grid.snapped(ua, va), s10 = grid.snapped(ub, va), s01 = grid.snapped(ua, vb);
                const Point3 s11 = grid.snapped(ub, vb);
                dU = std::max(dU, (grid.snapped((ua + ub) / 2, va) - (s00 + (s10 - s00) * 0.5)).length());
                dV = std::max(dV, (grid.snapped(ua, (va + vb) / 2) - (s00 + (s01 - s00) * 0.5)).length());
                lU = std::max(lU, (s10 - s00).length());
                lV = std::max(lV, (s01 - s00).length());
                if (cellU > limit) wU = std::max({wU, (s10 - s00).length(), (s11 - s01).length()});
                if (cellV > limit) wV = std::max({wV, (s01 - s00).length(), (s11 - s10).length()});
            }
        }
        if (m <= chord && aMax <= limit) return outcome;
        const double rU = std::max(aU / limit, dU / chord);
        const double rV = std::max(aV / limit, dV / chord);
        const double rMax = std::max(rU, rV);
        const bool doubleU = (rMax <= 1.0 || rU >= rMax / 2) && nu < kMaxSegmentsPerDirection;
        const bool doubleV = (rMax <= 1.0 || rV >= rMax / 2) && nv < kMaxSegmentsPerDirection;
        const std::uint64_t nextU = doubleU ? 2ull * nu : nu;
        const std::uint64_t nextV = doubleV ? 2ull * nv : nv;
        if ((!doubleU && !doubleV) || nextU * nextV > kMaxUniformCells) {
            outcome.adaptive = m > chord || (aU > limit && lU > chord && wU > chord) ||
                               (aV > limit && lV > chord && wV > chord);
            return outcome;
        }
        outcome.nu = static_cast<unsigned>(nextU);
        outcome.nv = static_cast<unsigned>(nextV);
    }
}

// Perimeter coordinate in [0, 4): counter-clockwise from (u lower, v lower).
double perimeterCoordinate(double u, double v, const geometry::SurfaceParameterDomain& r) {
    const double su = (u - r.u.lower) / (r.u.upper - r.u.lower);
    const double sv = (v - r.v.lower) / (r.v.upper - r.v.lower);
    const bool lowV = std::abs(v - r.v.lower) <= kSideMargin;
    const bool highU = std::abs(u - r.u.upper) <= kSideMargin;
    const bool highV = std::abs(v - r.v.upper) <= kSideMargin;
    const bool lowU = std::abs(u - r.u.lower) <= kSideMargin;
    if (lowV && !highU) return su;
    if (highU && !highV) return 1.0 + sv;
    if (highV && !lowU) return 3.0 - su;
    if (lowV) return 0.0;
    return 4.0 - sv;
}

template <class Surface>
void tessellateRectangle(const Surface& surface, const SplineRectangleRequest& request) {
    const geometry::SurfaceParameterDomain& r = request.rectangle;
    const GridSurface<Surface> grid{surface, r};
    const TessellationTolerances& tolerances = request.tolerances;

    std::vector<PatchBoundarySample> samples = request.samples;
    const bool projected = samples.empty();
    if (projected) {
        for (const Point3& p : request.loopPoints) {
            const geometry::SurfaceProjection lifted = surface.project(p);
            requireFiniteParameter(lifted.u, lifted.v);
            samples.push_back({lifted.u, lifted.v, p});
        }
    }
    for (const PatchBoundarySample& s : samples) {
        const bool onSide = std::abs(s.u - r.u.lower) <= kSideMargin || std::abs(s.u - r.u.upper) <= kSideMargin ||
                            std::abs(s.v - r.v.lower) <= kSideMargin || std::abs(s.v - r.v.upper) <= kSideMargin;
        if (!onSide) {
            throw std::invalid_argument("B-spline surface tessellation currently requires an outer domain rectangle");
        }
    }

    const UniformOutcome uniform = uniformRefinement(grid, r, tolerances);
    std::vector<double> uBreaks = uniformBreakpoints(r.u, std::max(uniform.nu, 2u));
    std::vector<double> vBreaks = uniformBreakpoints(r.v, std::max(uniform.nv, 2u));
    const DisplayMesh& mesh = request.mesh;
    const TessellationLimits& limits = request.limits;
    const std::uint64_t vertexRoom =
        limits.maxVertices > mesh.vertices.size() ? limits.maxVertices - mesh.vertices.size() : 0;
    if (uniform.adaptive) {
        refineBreakpoints(grid, tolerances, uBreaks, vBreaks, true, vBreaks.size(), vertexRoom);
        refineBreakpoints(grid, tolerances, vBreaks, uBreaks, false, uBreaks.size(), vertexRoom);
        const std::uint64_t cells = static_cast<std::uint64_t>(uBreaks.size() - 1) * (vBreaks.size() - 1);
        if (cells <= limits.maxTriangles / 2) {
            for (std::size_t i = 0; i + 1 < uBreaks.size(); ++i) {
                for (std::size_t j = 0; j + 1 < vBreaks.size(); ++j) {
                    if (grid.cellDeviation(uBreaks[i], vBreaks[j], uBreaks[i + 1], vBreaks[j + 1]) >
                        tolerances.chord) {
                        throw std::runtime_error(kSegmentLimitMessage);
                    }
                }
            }
        }
    }

    std::vector<PatchBoundaryRecord> perimeter;
    for (const PatchBoundarySample& s : samples) {
        const double u = std::clamp(s.u, r.u.lower, r.u.upper);
        const double v = std::clamp(s.v, r.v.lower, r.v.upper);
        requireFiniteParameter(u, v);
        perimeter.push_back({perimeterCoordinate(u, v, r), u, v, s.point});
    }
    const std::pair<double, double> corners[4] = {
        {r.u.lower, r.v.lower}, {r.u.upper, r.v.lower}, {r.u.upper, r.v.upper}, {r.u.lower, r.v.upper}};
    for (const std::pair<double, double>& corner : corners) {
        const double cu = corner.first;
        const double cv = corner.second;
        const bool present = std::any_of(perimeter.begin(), perimeter.end(), [&](const PatchBoundaryRecord& p) {
            return std::abs(p.u - cu) <= kSideMargin && std::abs(p.v - cv) <= kSideMargin;
        });
        if (!present) perimeter.push_back({perimeterCoordinate(cu, cv, r), cu, cv, grid.exact(cu, cv)});
    }
    std::stable_sort(perimeter.begin(), perimeter.end(),
                     [](const PatchBoundaryRecord& a, const PatchBoundaryRecord& b) { return a.position < b.position; });
    const auto same = [](const PatchBoundaryRecord& a, const PatchBoundaryRecord& b) {
        return std::abs(a.u - b.u) <= kSideMargin && std::abs(a.v - b.v) <= kSideMargin;
    };
    std::vector<PatchBoundaryRecord> distinct;
    for (const PatchBoundaryRecord& p : perimeter) {
        if (distinct.empty() || !same(distinct.back(), p)) distinct.push_back(p);
    }
    while (distinct.size() > 1 && same(distinct.back(), distinct.front())) distinct.pop_back();
    perimeter = std::move(distinct);
    if (projected) {
        std::vector<PatchBoundaryRecord> dense;
        std::vector<PatchBoundaryRecord> inserted;
        const BoundaryBisection<Surface> bisection{surface, tolerances.chord, inserted};
        for (std::size_t k = 0; k < perimeter.size(); ++k) {
            dense.push_back(perimeter[k]);
            PatchBoundaryRecord next = perimeter[(k + 1) % perimeter.size()];
            if (k + 1 == perimeter.size()) next.position = 4.0;
            inserted.clear();
            bisectBoundarySpan(bisection, perimeter[k], next, kBoundaryBisectionDepth);
            dense.insert(dense.end(), inserted.begin(), inserted.end());
        }
        perimeter = std::move(dense);
    }

    const std::uint64_t nuI = uBreaks.size() - 2;
    const std::uint64_t nvI = vBreaks.size() - 2;
    if (nvI != 0 && nuI > std::numeric_limits<std::uint64_t>::max() / nvI) {
        throw std::length_error("Display tessellation vertex count overflow");
    }
    const std::uint64_t interior = nuI * nvI;
    if (interior > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - perimeter.size()) {
        throw std::length_error("Display tessellation triangle count overflow");
    }
    const std::uint64_t total = interior + perimeter.size();
    requireCapacity(mesh.vertices.size(), total, limits.maxVertices, "Display tessellation vertex limit exceeded");
    if (mesh.triangles.size() > limits.maxTriangles || total > (limits.maxTriangles - mesh.triangles.size()) / 2) {
        throw std::length_error("Display tessellation triangle limit exceeded");
    }

    const auto gridIndex = [nuI](std::uint64_t row, std::uint64_t column) { return row * nuI + column; };
    // Ring points take the perimeter's own coordinate (their place along the
    // side they face), so the zip below matches each boundary sample to the
    // ring point beside it; a ring stretched to the corners would pair
    // samples near a corner with ring points well before it. The ring's
    // corners stay on the perimeter's corners.
    const double uRange = r.u.upper - r.u.lower;
    const double vRange = r.v.upper - r.v.lower;
    const auto alongU = [&](std::uint64_t c) { return (uBreaks[c + 1] - r.u.lower) / uRange; };
    const auto alongV = [&](std::uint64_t row) { return (vBreaks[row + 1] - r.v.lower) / vRange; };
    std::vector<std::pair<double, std::uint64_t>> ring;
    ring.push_back({0.0, gridIndex(0, 0)});
    for (std::uint64_t c = 1; c + 1 < nuI; ++c) ring.push_back({alongU(c), gridIndex(0, c)});
    ring.push_back({1.0, gridIndex(0, nuI - 1)});
    for (std::uint64_t row = 1; row + 1 < nvI; ++row) ring.push_back({1.0 + alongV(row), gridIndex(row, nuI - 1)});
    ring.push_back({2.0, gridIndex(nvI - 1, nuI - 1)});
    for (std::uint64_t c = nuI - 2; c >= 1 && c < nuI; --c) ring.push_back({3.0 - alongU(c), gridIndex(nvI - 1, c)});
    ring.push_back({3.0, gridIndex(nvI - 1, 0)});
    for (std::uint64_t row = nvI - 2; row >= 1 && row < nvI; --row) {
        ring.push_back({4.0 - alongV(row), gridIndex(row, 0)});
    }

    struct LocalVertex {
        double u;
        double v;
        Point3 point;
    };
    std::vector<LocalVertex> local;
    local.reserve(total);
    for (std::uint64_t row = 0; row < nvI; ++row) {
        for (std::uint64_t c = 0; c < nuI; ++c) {
            const double u = uBreaks[c + 1];
            const double v = vBreaks[row + 1];
            requireFiniteParameter(u, v);
            local.push_back({u, v, grid.exact(u, v)});
        }
    }
    for (const PatchBoundaryRecord& p : perimeter) local.push_back({p.u, p.v, p.point});

    std::vector<std::array<std::uint64_t, 3>> triangles;
    const auto addTriangle = [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        const Point3& pa = local[a].point;
        const Point3& pb = local[b].point;
        const Point3& pc = local[c].point;
        if (pa == pb || pb == pc || pc == pa) return;
        triangles.push_back({a, b, c});
    };
    for (std::uint64_t row = 0; row + 1 < nvI; ++row) {
        for (std::uint64_t c = 1; c < nuI; ++c) {
            const std::uint64_t a = gridIndex(row, c - 1), b = gridIndex(row, c);
            const std::uint64_t d = gridIndex(row + 1, c), e = gridIndex(row + 1, c - 1);
            addTriangle(a, b, d);
            addTriangle(a, d, e);
        }
    }
    const std::uint64_t n = perimeter.size();
    const std::uint64_t t = ring.size();
    const std::uint64_t base = interior;
    // Each boundary sample joins the ring point nearest along the perimeter:
    // the ring moves on once the next sample lies past the middle between
    // two ring points, so no sample fans across a whole side of the ring.
    for (std::uint64_t i = 0, j = 0; i < n || j < t;) {
        const double sP = i + 1 < n ? perimeter[i + 1].position : 4.0;
        const double sR = j + 1 < t ? ring[j + 1].first : 4.0;
        const double ringMiddle = j < t ? (ring[j].first + sR) / 2.0 : 4.0;
        if (j == t || (i < n && sP <= ringMiddle)) {
            addTriangle(base + i, base + (i + 1) % n, ring[j % t].second);
            ++i;
        } else {
            addTriangle(base + i % n, ring[(j + 1) % t].second, ring[j].second);
            ++j;
        }
    }

    DisplayMesh& out = request.mesh;
    const auto offset = static_cast<std::uint32_t>(out.vertices.size());
    for (const LocalVertex& vertex : local) {
        const Vector3 normal = grid.normal(vertex.u, vertex.v);
        appendMeshVertex(out, vertex.point, request.orientation ? normal : geometry::Direction3(-normal).vector());
    }
    for (const auto& [a, b, c] : triangles) {
        const auto ia = offset + static_cast<std::uint32_t>(a);
        const auto ib = offset + static_cast<std::uint32_t>(b);
        const auto ic = offset + static_cast<std::uint32_t>(c);
        if (request.orientation) {
            out.triangles.push_back({ia, ib, ic, 0, request.face});
        } else {
            out.triangles.push_back({ia, ic, ib, 0, request.face});
        }
    }
}

}  // namespace

std::vector<double> uniformBreakpoints(const geometry::ParameterDomain& range, unsigned n) {
    std::vector<double> values;
    values.reserve(n + 1);
    for (unsigned i = 0; i <= n; ++i) values.push_back(lerp(range.lower, range.upper, static_cast<double>(i) / n));
    return values;
}

void tessellateSplineRectangle(const geometry::BSplineSurface& surface, const SplineRectangleRequest& request) {
    tessellateRectangle(surface, request);
}

void tessellateSplineRectangle(const geometry::RationalBSplineSurface& surface, const SplineRectangleRequest& request) {
    tessellateRectangle(surface, request);
}

}  // namespace morvi::display
