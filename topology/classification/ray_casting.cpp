#include <cmath>
#include <string>

#include "geometry/intersection/budgeted_cover.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/classification/ray_crossings.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr std::array<std::array<double, 3>, 5> rayDirections = {{
    {1.0, 0.371, 0.193},
    {0.217, 1.0, 0.413},
    {0.319, 0.173, 1.0},
    {-1.0, 0.537, 0.283},
    {0.433, -1.0, 0.719},
}};

// A direction is abandoned with a reason; the last reason is reported when
// every direction was abandoned.
struct Abandoned {
    std::string reason;
};

double rayExtent(const geometry::BoundingBox3& bounds, const Point3& p) {
    const Point3& low = bounds.minimum();
    const Point3& high = bounds.maximum();
    auto distance = [](double ax, double ay, double az, double bx, double by, double bz) {
        const double dx = ax - bx;
        const double dy = ay - by;
        const double dz = az - bz;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const double extent = 4.0 * (distance(low.x(), low.y(), low.z(), p.x(), p.y(), p.z()) +
                                 distance(high.x(), high.y(), high.z(), low.x(), low.y(), low.z()) + 1.0);
    if (!std::isfinite(extent))
        throw ClassificationFailure(solidClassificationInvalidCode, "Native ray extent overflow");
    return extent;
}

// The ray as a degenerate bilinear patch: u runs along the ray, v is free.
geometry::AnalyticSurface rayPatch(const Point3& p, const Point3& end) {
    return geometry::BSplineSurface(geometry::SurfaceId(1, 2), 1, 1, {{p, p}, {end, end}}, {0.0, 1.0}, {2, 2},
                                    {-1.0, 1.0}, {2, 2}, false, false, false, false);
}

bool within(const geometry::PatchInterval& inner, const geometry::PatchInterval& outer) {
    return outer.lo <= inner.lo && inner.hi <= outer.hi;
}

double width(const geometry::PatchInterval& x) { return x.hi - x.lo; }

class RayCaster {
public:
    RayCaster(const PreparedNativeSolid::Prepared& state, const Point3& point, const SolidCancel& cancel)
        : state_(state), point_(point), cancel_(cancel), revision_(geometry::activeGeometryRevision()) {}

    NativeSolidClassification run() {
        const double epsilon = state_.linearTolerance;
        const double tight = epsilon * 0.0009765625;
        if (revision_ >= geometry::kRevisionPointOnFaceUnresolved && pointOnElementaryFace(tight))
            return {SolidPointLocation::unresolved, "solid_point_unresolved", "The point lies on a face of the solid"};
        const double extent = rayExtent(state_.bounds, point_);
        std::string reason;
        for (std::size_t k = 0; k < rayDirections.size(); ++k) {
            checkSolidCancel(cancel_);
            const auto& raw = rayDirections[k];
            const Vector3 d = geometry::Direction3(raw[0], raw[1], raw[2]).vector();
            const Point3 end = point_ + d * extent;
            SolidRay ray{point_, d, extent, epsilon, tight, state_.limits.trimWorkBudget, &cancel_};
            try {
                const std::uint64_t crossings = countCrossings(ray, rayPatch(point_, end), k);
                return {crossings % 2 == 1 ? SolidPointLocation::inside : SolidPointLocation::outside,
                        solidPointClassifiedCode, "Native surface ray parity classified the solid point"};
            } catch (const Abandoned& abandoned) {
                reason = abandoned.reason;
            }
        }
        return {SolidPointLocation::unresolved, "solid_point_unresolved", reason};
    }

private:
    bool pointOnElementaryFace(double tight) {
        for (const PreparedFace& face : state_.faces) {
            if (!isClosedFormAnalytic(*face.surface)) continue;
            checkSolidCancel(cancel_);
            if (std::fabs(analyticSignedDistance(*face.surface, point_)) <= tight &&
                classifyAnalyticHit(face, point_, state_.limits.trimWorkBudget, cancel_) != SolidPointLocation::outside)
                return true;
        }
        return false;
    }

    std::uint64_t countCrossings(const SolidRay& ray, const geometry::AnalyticSurface& patch, std::size_t k) {
        std::uint64_t count = 0;
        for (const PreparedFace& face : state_.faces) {
            checkSolidCancel(cancel_);
            if (work_ >= state_.limits.rayWorkBudget)
                throw ClassificationFailure(unionBudgetCode, "Native solid ray work budget exceeded");
            if (crossClosedForm(face, ray, count)) continue;
            crossCertified(face, patch, k, count);
        }
        return count;
    }

    // True when a closed-form path finished the face.
    bool crossClosedForm(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count) {
        const geometry::SurfaceKind kind = face.surface->kind();
        if (revision_ >= geometry::kRevisionClosedFormRayCrossings && isClosedFormAnalytic(*face.surface)) {
            if (analyticRayCrossings(face, ray, count) == FaceCrossing::abandoned)
                throw Abandoned{analyticBoundaryReason};
            return true;
        }
        if (revision_ >= geometry::kRevisionToroidalRayCrossings && kind == geometry::SurfaceKind::toroidal) {
            const FaceCrossing result = toroidalRayCrossings(face, ray, count);
            if (result == FaceCrossing::abandoned) throw Abandoned{toroidalBoundaryReason};
            if (result == FaceCrossing::finished) return true;
            return false;  // the ray starts on this torus: only the certified crossing can tell
        }
        if (revision_ >= geometry::kRevisionPlaneOriginCheck && kind == geometry::SurfaceKind::planar &&
            planeOriginCheck(face, ray) == FaceCrossing::finished)
            return true;
        if (revision_ >= geometry::kRevisionCylinderOriginPath && kind == geometry::SurfaceKind::cylindrical) {
            const FaceCrossing result = cylinderOriginPath(face, ray, count);
            if (result == FaceCrossing::abandoned) throw Abandoned{cylindricalBoundaryReason};
            if (result == FaceCrossing::finished) return true;
        }
        return false;
    }

    void crossCertified(const PreparedFace& face, const geometry::AnalyticSurface& patch, std::size_t k,
                        std::uint64_t& count) {
        const auto& box = face.parameterBox;
        const geometry::SurfaceParameterDomain faceRectangle{{box[0], box[1]}, {box[2], box[3]}};
        const geometry::SurfaceParameterDomain rayRectangle{{0.0, 1.0}, {-1.0, 1.0}};
        const geometry::IntersectionCoverLimits limits{state_.limits.rayWorkBudget - work_, state_.limits.maxRayCharts,
                                                       20000, 64};
        const geometry::SurfaceIntersectionCover cover =
            geometry::budgetedIntersectionCover(*face.surface, faceRectangle, patch, rayRectangle, limits, cancel_);
        work_ += cover.workUsed;
        checkSolidCancel(cancel_);
        const auto status = static_cast<std::uint32_t>(cover.status);
        if (status == 4) {
            const std::string reason = cover.message + " on surface kind " +
                                       std::to_string(static_cast<unsigned>(face.surface->kind())) + " after " +
                                       std::to_string(work_) + " steps";
            if (k == 4 || revision_ >= geometry::kRevisionFirstBudgetExhaustionFails)
                throw ClassificationFailure(unionBudgetCode, reason);
            work_ = 0;
            throw Abandoned{reason};
        }
        if (status > 1) throw Abandoned{cover.message};

        std::vector<const geometry::SurfaceIntersectionChart*> accepted;
        std::vector<geometry::SurfaceIntersectionChart> refinements;
        for (const geometry::SurfaceIntersectionChart& chart : cover.charts) {
            checkSolidCancel(cancel_);
            if (chart.graphAxis != 3) throw Abandoned{"Ray graph has an unexpected free parameter"};
            const double w = geometry::intervalMidpoint(chart.box[3]);
            geometry::SurfaceIntersectionChart refined =
                geometry::refineIntersectionChart(*face.surface, patch, chart, geometry::PatchInterval{w, w}, 48);
            if (!refined.certified) throw Abandoned{refined.reason};
            bool repeat = false;
            for (const auto* earlier : accepted) {
                if (within(refined.box[0], earlier->box[0]) && within(refined.box[1], earlier->box[1]) &&
                    within(refined.box[2], earlier->box[2])) {
                    repeat = true;
                    break;
                }
            }
            if (repeat) continue;
            accepted.push_back(&chart);
            refinements.push_back(std::move(refined));
        }
        for (const geometry::SurfaceIntersectionChart& hit : refinements) {
            checkSolidCancel(cancel_);
            if (hit.box[2].lo <= 0.0) throw Abandoned{"Ray origin meets unresolved solid boundary"};
            const double uncertainty = nextAbove(width(hit.box[0]) + width(hit.box[1]));
            if (uncertainty > face.uvTolerance * 0.125) throw Abandoned{"Native ray hit has unresolved UV uncertainty"};
            const geometry::ParameterPoint2 parameters(geometry::intervalMidpoint(hit.box[0]),
                                                       geometry::intervalMidpoint(hit.box[1]));
            const geometry::TrimPointClassification answer = geometry::classifyTrimPoint(
                face.trims.loops, parameters, face.uvTolerance,
                geometry::TrimLimits{state_.limits.trimWorkBudget, 4096, 20000, 80}, cancel_);
            checkSolidCancel(cancel_);
            if (answer.location == geometry::TrimLocation::unresolved) throw Abandoned{answer.message};
            if (answer.location == geometry::TrimLocation::inside) ++count;
        }
    }

    const PreparedNativeSolid::Prepared& state_;
    const Point3& point_;
    const SolidCancel& cancel_;
    std::uint32_t revision_;
    std::uint64_t work_ = 0;
};

}  // namespace

NativeSolidClassification castSolidRays(const PreparedNativeSolid::Prepared& state, const Point3& point,
                                        const SolidCancel& cancel) {
    return RayCaster(state, point, cancel).run();
}

}  // namespace morvi::topology
