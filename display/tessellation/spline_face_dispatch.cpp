#include "display/tessellation/spline_face_dispatch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/finite.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"
#include "topology/brep/brep_storage.h"

namespace morvi::display {
namespace {

constexpr double kSideTolerance = 1e-9;
constexpr int kPCurveTestPoints = 9;

bool offAllSides(double u, double v, const ParameterBox& box) {
    const bool offU = std::abs(u - box.uLower) > kSideTolerance && std::abs(u - box.uUpper) > kSideTolerance;
    const bool offV = std::abs(v - box.vLower) > kSideTolerance && std::abs(v - box.vUpper) > kSideTolerance;
    return offU && offV;
}

// The face's p-curves on its own surface, bound by bound and edge use by
// edge use; records that cannot be found are passed over.
std::vector<const topology::PCurve*> facePCurves(const topology::Brep& brep, const topology::Face& face) {
    std::vector<const topology::PCurve*> found;
    for (const auto& boundId : face.bounds) {
        const topology::FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) continue;
        const topology::Loop* loop = brep.findLoop(bound->loop);
        if (loop == nullptr) continue;
        for (const auto& useId : loop->edgeUses) {
            const topology::EdgeUse* use = brep.findEdgeUse(useId);
            if (use == nullptr) continue;
            for (const topology::PCurve& pcurve : brep.storage.pCurves) {
                if (pcurve.edge == use->edge && pcurve.surface == face.surface) found.push_back(&pcurve);
            }
        }
    }
    return found;
}

SplineFaceChoice trimmedRoute() { return {}; }

template <class Surface>
SplineFaceChoice chooseRoute(const Surface& surface, const topology::Brep& brep, const topology::Face& face,
                             bool hasInnerBounds, const EdgeSampleTable& edgeSamples) {
    if (hasInnerBounds) return trimmedRoute();
    const geometry::SurfaceParameterDomain& domain = surface.domain();
    SplineFaceChoice choice;
    choice.route = SplineFaceRoute::patch;
    choice.box = {domain.u.lower, domain.u.upper, domain.v.lower, domain.v.upper};
    const std::vector<const topology::PCurve*> pcurves = facePCurves(brep, face);
    if (!pcurves.empty()) {
        ParameterBox box{INFINITY, -INFINITY, INFINITY, -INFINITY};
        for (const topology::PCurve* pcurve : pcurves) {
            const geometry::ParameterDomain range = pcurve->curve.domain();
            for (const double t : {range.lower, range.upper}) {
                const geometry::ParameterPoint2 p = pcurve->curve.evaluate(t).point;
                box = {std::min(box.uLower, p.u), std::max(box.uUpper, p.u), std::min(box.vLower, p.v),
                       std::max(box.vUpper, p.v)};
            }
        }
        choice.box = box;
        if (!(box.uUpper - box.uLower > 0.0) || !(box.vUpper - box.vLower > 0.0)) return trimmedRoute();
        for (const topology::PCurve* pcurve : pcurves) {
            const geometry::ParameterDomain range = pcurve->curve.domain();
            for (int i = 0; i < kPCurveTestPoints; ++i) {
                const geometry::ParameterPoint2 p =
                    pcurve->curve.evaluate(std::lerp(range.lower, range.upper, i / 8.0)).point;
                if (offAllSides(p.u, p.v, box)) return trimmedRoute();
            }
        }
    }
    for (const topology::PCurve* pcurve : pcurves) {
        const auto samples = edgeSamples.find(pcurve->edge);
        if (samples == edgeSamples.end()) throw std::invalid_argument("P-curve edge samples are missing");
        const geometry::ParameterDomain range = pcurve->curve.domain();
        for (const EdgeSample& sample : samples->second) {
            const geometry::ParameterPoint2 p =
                pcurve->curve.evaluate(std::clamp(sample.parameter, range.lower, range.upper)).point;
            choice.boundarySamples.push_back({p.u, p.v, sample.point});
        }
    }
    for (const PatchBoundarySample& sample : choice.boundarySamples) {
        if (offAllSides(sample.u, sample.v, choice.box)) return trimmedRoute();
    }
    return choice;
}

template <class Surface>
void bisectSpan(const BoundaryBisection<Surface>& context, const PatchBoundaryRecord& r0, const PatchBoundaryRecord& r1,
                int depth) {
    const double u = (r0.u + r1.u) / 2.0;
    const double v = (r0.v + r1.v) / 2.0;
    if (!geometry::isFinite(u) || !geometry::isFinite(v)) {
        throw std::invalid_argument("Parameter-space point must be finite");
    }
    const geometry::Point3 surfacePoint = context.surface.derivatives(u, v).point;
    if (depth == 0) return;
    const geometry::Point3 chordMidpoint = r0.point + (r1.point - r0.point) / 2.0;
    if (geometry::checkedValue((surfacePoint - chordMidpoint).length()) <= context.chord) return;
    const PatchBoundaryRecord middle{(r0.position + r1.position) / 2.0, u, v, surfacePoint};
    bisectSpan(context, r0, middle, depth - 1);
    context.output.push_back(middle);
    bisectSpan(context, middle, r1, depth - 1);
}

}  // namespace

SplineFaceChoice chooseSplineFaceRoute(const geometry::BSplineSurface& surface, const topology::Brep& brep,
                                       const topology::Face& face, bool hasInnerBounds,
                                       const EdgeSampleTable& edgeSamples) {
    return chooseRoute(surface, brep, face, hasInnerBounds, edgeSamples);
}

SplineFaceChoice chooseSplineFaceRoute(const geometry::RationalBSplineSurface& surface, const topology::Brep& brep,
                                       const topology::Face& face, bool hasInnerBounds,
                                       const EdgeSampleTable& edgeSamples) {
    return chooseRoute(surface, brep, face, hasInnerBounds, edgeSamples);
}

void bisectBoundarySpan(const BoundaryBisection<geometry::BSplineSurface>& context, const PatchBoundaryRecord& r0,
                        const PatchBoundaryRecord& r1, int depth) {
    bisectSpan(context, r0, r1, depth);
}

void bisectBoundarySpan(const BoundaryBisection<geometry::RationalBSplineSurface>& context,
                        const PatchBoundaryRecord& r0, const PatchBoundaryRecord& r1, int depth) {
    bisectSpan(context, r0, r1, depth);
}

bool hasPCurveOnSurface(const std::vector<topology::PCurve>& pcurves,
                        const geometry::StableId<geometry::EdgeIdTag>& edge, const geometry::SurfaceId& surface) {
    return std::any_of(pcurves.begin(), pcurves.end(), [&](const topology::PCurve& pcurve) {
        return pcurve.edge == edge && pcurve.surface == surface;
    });
}

}  // namespace morvi::display
