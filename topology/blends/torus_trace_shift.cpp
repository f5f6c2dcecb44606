// Traces on a trimmed torus neighbour that came out a whole turn beyond the
// torus's tube range are moved back by one turn, with the range.

#include <algorithm>
#include <numbers>
#include <set>
#include <variant>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

constexpr double tubeTurn = 2.0 * std::numbers::pi;

geometry::ParametricCurve tubeShifted(const geometry::ParametricCurve& trace, double shift) {
    const auto& value = trace.value();
    if (const auto* line = std::get_if<geometry::ParameterLine>(&value))
        return geometry::ParameterLine({line->origin().u, line->origin().v + shift}, line->direction(), line->domain());
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&value)) {
        std::vector<geometry::ParameterPoint2> points = spline->controlPoints();
        for (geometry::ParameterPoint2& point : points) point.v += shift;
        return geometry::ParameterBSplineCurve(spline->degree(), std::move(points), spline->knotValues(),
                                               spline->multiplicities(), spline->closed(), spline->periodic());
    }
    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode,
                                         "A torus face has a trace that cannot be moved one period.", {}, {}, {});
}

}  // namespace

void BlendAssembly::shiftTorusTraces() {
    if (!evaluator.request.gateV2) return;
    BrepStorage& storage = builder.storage;
    std::set<SurfaceId> trimmed;
    for (const Face& face : storage.faces)
        if (builder.rebuiltFaces.contains(face.id)) trimmed.insert(face.surface);
    for (geometry::AnalyticSurface& surface : storage.surfaces) {
        const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface.value());
        if (torus == nullptr || !trimmed.contains(torus->id())) continue;
        double vMin = 1e300;
        double vMax = -1e300;
        bool traced = false;
        for (const PCurve& pcurve : storage.pCurves) {
            if (pcurve.surface != torus->id()) continue;
            traced = true;
            const geometry::ParameterDomain domain = pcurve.curve.domain();
            for (int i = 0; i <= 8; ++i) {
                const double v = pcurve.curve.pointAt(domain.lower + (domain.upper - domain.lower) * i / 8.0).v;
                vMin = std::min(vMin, v);
                vMax = std::max(vMax, v);
            }
        }
        if (!traced) continue;
        const double shift = vMin >= tubeTurn - 1e-12 ? -tubeTurn : vMax <= 1e-12 ? tubeTurn : 0.0;
        if (shift == 0.0) continue;
        for (PCurve& pcurve : storage.pCurves)
            if (pcurve.surface == torus->id()) pcurve.curve = tubeShifted(pcurve.curve, shift);
        const geometry::SurfaceParameterDomain& domain = torus->domain();
        surface = geometry::ToroidalSurface(torus->id(), torus->placement(), torus->majorRadius(),
                                            torus->minorRadius(),
                                            {domain.u, {domain.v.lower + shift, domain.v.upper + shift}});
    }
}

}  // namespace morvi::topology
