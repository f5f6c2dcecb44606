#include "display/tessellation/analytic_face_tessellation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "display/tessellation/edge_sampling.h"
#include "display/tessellation/surface_normals.h"
#include "display/tessellation/tessellation_settings.h"
#include "display/tessellation/trimmed_face_triangulation.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "geometry/surfaces/toroidal_surface.h"
#include "topology/brep/brep_records.h"

namespace morvi::display {
namespace {

using geometry::Point3;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The integer nearest to x, halves away from zero.
double nearestTurns(double x) { return std::round(x); }

double nearTurn(double value, double previous) { return value + kTwoPi * nearestTurns((previous - value) / kTwoPi); }

// The loop's points without exact repeats and without a closing repeat.
std::vector<Point3> distinctLoopPoints(std::vector<Point3> points) {
    std::vector<Point3> kept;
    kept.reserve(points.size());
    for (const Point3& p : points) {
        if (kept.empty() || (p - kept.back()).length() > 0.0) kept.push_back(p);
    }
    while (kept.size() > 1 && (kept.back() - kept.front()).length() == 0.0) kept.pop_back();
    return kept;
}

double liftTolerance(double chord) { return std::max(1e-6, 0.001 * chord); }

struct LiftedLoop {
    std::vector<Point2> parameters;
    std::vector<Point3> points;
};

// Cone, cylinder, torus: each point lifted by the kind's parameters, the
// periodic ones unwrapped along the loop.
template <class Lift>
std::optional<LiftedLoop> liftPlainLoop(const std::vector<Point3>& loop, const Lift& lift, bool periodicV) {
    LiftedLoop lifted;
    for (const Point3& p : loop) {
        auto [u, v] = lift.parameters(p);
        if (!lifted.parameters.empty()) {
            u = nearTurn(u, lifted.parameters.back().x);
            if (periodicV) v = nearTurn(v, lifted.parameters.back().y);
        }
        if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
        if ((lift.evaluate(u, v) - p).length() > lift.tolerance) return std::nullopt;
        lifted.parameters.push_back({u, v});
        lifted.points.push_back(p);
    }
    const Point2& first = lifted.parameters.front();
    const Point2& last = lifted.parameters.back();
    if (std::abs(first.x - last.x) > std::numbers::pi) return std::nullopt;
    if (periodicV && std::abs(first.y - last.y) > std::numbers::pi) return std::nullopt;
    return lifted;
}

struct ConeLift {
    const geometry::ConicalSurface& surface;
    double tolerance;
    std::pair<double, double> parameters(const Point3& p) const {
        return {geometry::angleAboutSurfaceAxis(surface.placement(), p), surface.axialParameterOf(p)};
    }
    Point3 evaluate(double u, double v) const { return surfacePointAt(surface, u, v); }
};

struct CylinderLift {
    const geometry::CylindricalSurface& surface;
    double tolerance;
    std::pair<double, double> parameters(const Point3& p) const {
        return {geometry::angleAboutSurfaceAxis(surface.placement(), p),
                geometry::heightAlongSurfaceAxis(surface.placement(), p)};
    }
    Point3 evaluate(double u, double v) const { return surfaceEvaluationAt(surface, u, v).point; }
};

struct TorusLift {
    const geometry::ToroidalSurface& surface;
    double tolerance;
    std::pair<double, double> parameters(const Point3& p) const {
        return {geometry::angleAboutSurfaceAxis(surface.placement(), p), surface.tubeAngleOf(p)};
    }
    Point3 evaluate(double u, double v) const { return surface.evaluatePeriodic(u, v).point; }
};

bool isPole(const geometry::SphericalSurface& sphere, const Point3& p) {
    const geometry::Vector3 d = p - sphere.placement().origin();
    const geometry::Vector3 axis = sphere.placement().axis().vector();
    const geometry::Vector3 across = d - axis * geometry::dot(d, axis);
    return across.length() <= std::max(sphere.radius(), 1.0) * 1e-9;
}

// A sphere loop: poles become segments of the lines v = +-pi/2 walked in
// the direction the face's sense gives.
std::optional<LiftedLoop> liftSphereLoop(const geometry::SphericalSurface& sphere, std::vector<Point3> loop,
                                         bool faceSameSense, double tolerance) {
    const std::size_t n = loop.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (!isPole(sphere, loop[j]) && !isPole(sphere, loop[(j + n - 1) % n])) {
            std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(j), loop.end());
            break;
        }
    }
    LiftedLoop lifted;
    std::optional<double> poleLatitude;
    for (const Point3& p : loop) {
        if (isPole(sphere, p)) {
            if (lifted.parameters.empty() || poleLatitude) return std::nullopt;
            const double latitude =
                geometry::dot(p - sphere.placement().origin(), sphere.placement().axis().vector()) > 0.0
                    ? std::numbers::pi / 2.0
                    : -std::numbers::pi / 2.0;
            lifted.parameters.push_back({lifted.parameters.back().x, latitude});
            lifted.points.push_back(p);
            lifted.parameters.push_back({0.0, latitude});  // u settled by the next point
            lifted.points.push_back(p);
            poleLatitude = latitude;
            continue;
        }
        double u = geometry::angleAboutSurfaceAxis(sphere.placement(), p);
        const double v = sphere.latitudeOf(p);
        if (poleLatitude) {
            const double previous = lifted.parameters[lifted.parameters.size() - 2].x;
            double k = std::remainder(u - previous, kTwoPi);
            if ((*poleLatitude > 0.0) == faceSameSense) {
                if (k >= 0.0) k -= kTwoPi;
            } else if (k <= 0.0) {
                k += kTwoPi;
            }
            u = previous + k;
            lifted.parameters.back().x = u;
            poleLatitude.reset();
        } else if (!lifted.parameters.empty()) {
            u = nearTurn(u, lifted.parameters.back().x);
        }
        if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
        if ((surfacePointAt(sphere, u, v) - p).length() > tolerance) return std::nullopt;
        lifted.parameters.push_back({u, v});
        lifted.points.push_back(p);
    }
    if (poleLatitude || lifted.parameters.empty()) return std::nullopt;
    if (std::abs(lifted.parameters.front().x - lifted.parameters.back().x) > std::numbers::pi) return std::nullopt;
    return lifted;
}

// Every other loop moved by whole turns next to loop 0's mean.
void alignLoops(ParameterLoops& loops, bool alignV) {
    const auto mean = [](const std::vector<Point2>& loop, bool second) {
        double sum = 0.0;
        for (const Point2& p : loop) sum += second ? p.y : p.x;
        return sum / static_cast<double>(loop.size());
    };
    for (std::size_t i = 1; i < loops.size(); ++i) {
        const double shiftU = kTwoPi * nearestTurns((mean(loops[0], false) - mean(loops[i], false)) / kTwoPi);
        const double shiftV =
            alignV ? kTwoPi * nearestTurns((mean(loops[0], true) - mean(loops[i], true)) / kTwoPi) : 0.0;
        for (Point2& p : loops[i]) {
            p.x += shiftU;
            p.y += shiftV;
        }
    }
}

template <class Surface, class LoopLift>
bool tessellateLifted(const Surface& surface, const AnalyticFaceRequest& request, const LoopLift& liftLoop,
                      bool alignV) {
    std::vector<const topology::FaceBound*> bounds{&request.outerBound};
    bounds.insert(bounds.end(), request.innerBounds.begin(), request.innerBounds.end());
    ParameterLoops parameterLoops;
    PointLoops pointLoops;
    for (const topology::FaceBound* bound : bounds) {
        const std::vector<Point3> loop = distinctLoopPoints(loopPoints(request.brep, *bound, request.edgeSamples));
        if (loop.size() < 3) return false;
        std::optional<LiftedLoop> lifted = liftLoop(loop);
        if (!lifted) return false;
        parameterLoops.push_back(std::move(lifted->parameters));
        pointLoops.push_back(std::move(lifted->points));
    }
    alignLoops(parameterLoops, alignV);
    return triangulateTrimmedFace(surface, request.face, request.sameSense, parameterLoops, pointLoops,
                                  request.tolerances, request.limits, request.mesh);
}

}  // namespace

bool tessellateAnalyticFace(const geometry::ConicalSurface& surface, const AnalyticFaceRequest& request) {
    const ConeLift lift{surface, liftTolerance(request.tolerances.chord)};
    return tessellateLifted(
        surface, request, [&](const std::vector<Point3>& loop) { return liftPlainLoop(loop, lift, false); }, false);
}

bool tessellateAnalyticFace(const geometry::CylindricalSurface& surface, const AnalyticFaceRequest& request) {
    const CylinderLift lift{surface, request.tolerances.chord};
    return tessellateLifted(
        surface, request, [&](const std::vector<Point3>& loop) { return liftPlainLoop(loop, lift, false); }, false);
}

bool tessellateAnalyticFace(const geometry::ToroidalSurface& surface, const AnalyticFaceRequest& request) {
    const TorusLift lift{surface, liftTolerance(request.tolerances.chord)};
    return tessellateLifted(
        surface, request, [&](const std::vector<Point3>& loop) { return liftPlainLoop(loop, lift, true); }, true);
}

bool tessellateAnalyticFace(const geometry::SphericalSurface& surface, const AnalyticFaceRequest& request) {
    const double tolerance = liftTolerance(request.tolerances.chord);
    return tessellateLifted(
        surface, request,
        [&](const std::vector<Point3>& loop) {
            return liftSphereLoop(surface, loop, request.faceSameSense, tolerance);
        },
        false);
}

}  // namespace morvi::display
