#include "topology/boolean/freeform/face_windows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/union_status_codes.h"
#include "topology/classification/patch_projection.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::ParameterDomain;
using geometry::SurfaceParameterDomain;

ParameterDomain widenedPlanarRange(const ParameterDomain& box, double fraction) {
    const double margin = fraction * std::max(box.upper - box.lower, 1.0);
    return {box.lower - margin, box.upper + margin};
}

double largestMagnitude(const geometry::PatchInterval& interval) {
    return std::max(std::fabs(interval.lo), std::fabs(interval.hi));
}

// The window split at every knot strictly inside it, walked in ascending
// order; a knot on an end of the window makes no piece.
std::vector<ParameterDomain> windowPieces(const ParameterDomain& range, const std::vector<double>* knots) {
    std::vector<ParameterDomain> pieces;
    double start = range.lower;
    if (knots != nullptr) {
        for (double k : *knots) {
            if (start < k && k < range.upper) {
                pieces.push_back({start, k});
                start = k;
            }
        }
    }
    pieces.push_back({start, range.upper});
    return pieces;
}

void requirePatchBudget(std::uint64_t patches, std::uint64_t budget) {
    if (patches > budget) throw Failure(unionBudgetCode, "Face patch budget exceeded");
}

void raiseByPatch(Engine& engine, const geometry::AnalyticSurface& surface, const ParameterDomain& u,
                  const ParameterDomain& v, double& metric) {
    engine.throwIfStopped();
    const geometry::SurfaceEnclosure enclosure =
        geometry::surfacePatchEnclosure(surface, geometry::PatchRectangle{{u.lower, u.upper}, {v.lower, v.upper}});
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double coordinate = topology::nextAbove(largestMagnitude(enclosure.derivativeV[axis]) +
                                                      largestMagnitude(enclosure.derivativeU[axis]));
        sum = topology::nextAbove(coordinate + sum);
    }
    metric = std::max(metric, sum);
}

void tiledMetric(const SurfaceParameterDomain& window, Engine& engine, const geometry::AnalyticSurface& surface,
                 const std::vector<double>* uKnots, const std::vector<double>* vKnots, double& metric) {
    const std::vector<ParameterDomain> uPieces = windowPieces(window.u, uKnots);
    const std::vector<ParameterDomain> vPieces = windowPieces(window.v, vKnots);
    const std::uint64_t patches = static_cast<std::uint64_t>(uPieces.size()) * vPieces.size();
    requirePatchBudget(patches, engine.itemLimit);
    for (const ParameterDomain& u : uPieces)
        for (const ParameterDomain& v : vPieces) raiseByPatch(engine, surface, u, v, metric);
}

}  // namespace

SurfaceParameterDomain faceWindow(const geometry::AnalyticSurface& surface, const SurfaceParameterDomain& box,
                                  bool sheetMode) {
    return std::visit(
        [&](const auto& s) -> SurfaceParameterDomain {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                double fu = 0.125;
                double fv = 0.125;
                if (sheetMode) {
                    fu = 0.1309;
                    fv = geometry::geometryRevisionAtLeast(geometry::kRevisionWiderSheetPlaneWindow) ? 0.1427 : 0.1309;
                }
                return {widenedPlanarRange(box.u, fu), widenedPlanarRange(box.v, fv)};
            } else if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) {
                const double du = std::max(box.u.upper - box.u.lower, 1e-6) * 0.125;
                const double dv = std::max(box.v.upper - box.v.lower, 1.0) * 0.125;
                const SurfaceParameterDomain& own = s.domain();
                return {{std::max(box.u.lower - du, own.u.lower), std::min(box.u.upper + du, own.u.upper)},
                        {std::max(box.v.lower - dv, own.v.lower), std::min(box.v.upper + dv, own.v.upper)}};
            } else {
                return s.domain();
            }
        },
        surface.value());
}

void analyticSurfaceMetric(const SurfaceParameterDomain& window, Engine& engine,
                           const geometry::AnalyticSurface& surface, double& metric) {
    requirePatchBudget(1, engine.itemLimit);
    raiseByPatch(engine, surface, window.u, window.v, metric);
}

void splineSurfaceMetric(const SurfaceParameterDomain& window, Engine& engine, const geometry::AnalyticSurface& surface,
                         double& metric) {
    const geometry::BSplineSurface* spline = std::get_if<geometry::BSplineSurface>(&surface.value());
    if (spline == nullptr) spline = &std::get<geometry::RationalBSplineSurface>(surface.value()).base();
    tiledMetric(window, engine, surface, &spline->knotValuesU(), &spline->knotValuesV(), metric);
}

void revolutionSurfaceMetric(const SurfaceParameterDomain& window, Engine& engine,
                             const geometry::AnalyticSurface& surface, double& metric) {
    const auto& revolution = std::get<geometry::RevolutionSurface>(surface.value());
    tiledMetric(window, engine, surface, nullptr, topology::profileKnots(revolution.profile()), metric);
}

double surfaceMetric(const SurfaceParameterDomain& window, Engine& engine, const geometry::AnalyticSurface& surface) {
    double metric = 0.0;
    switch (surface.kind()) {
        case geometry::SurfaceKind::bspline:
        case geometry::SurfaceKind::rationalBSpline:
            splineSurfaceMetric(window, engine, surface, metric);
            break;
        case geometry::SurfaceKind::revolution:
            revolutionSurfaceMetric(window, engine, surface, metric);
            break;
        default:
            analyticSurfaceMetric(window, engine, surface, metric);
            break;
    }
    return metric;
}

}  // namespace morvi::topology::freeform_detail
