#include "topology/boolean/freeform/merged_body_conditioning.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/planar_contact/planar_contact_graph.h"
#include "topology/brep/brep.h"
#include "topology/copy/native_body_copy.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::freeform_detail {

namespace {

// 2^-45: normals this close in cross product count as one direction.
constexpr double alignmentNormalCross = 2.842170943040401e-14;

const geometry::PlanarSurface* planeOfFace(const Brep& brep, const FaceId& face) {
    const Face* record = brep.findFace(face);
    const geometry::AnalyticSurface* surface = record != nullptr ? brep.findSurface(record->surface) : nullptr;
    return surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
}

}  // namespace

bool alignContactPlanes(Engine& engine, BrepStorage& work, std::span<const NativeFaceCopy> faceList,
                        const IdentityWords& firstOperand) {
    const Brep& brep = *engine.brep;
    const double tolerance = engine.tolerance;
    bool changed = false;
    const std::function<bool()> stop = engine.stopCallback();
    for (const NativeFaceCopy& x : faceList) {
        if (x.operand == firstOperand) continue;
        const geometry::PlanarSurface* q = planeOfFace(brep, x.face);
        if (q == nullptr) continue;
        const geometry::Vector3 nq = q->placement().axis();
        std::optional<geometry::PlanarSurface> aligned;
        for (const NativeFaceCopy& y : faceList) {
            if (y.operand != firstOperand) continue;
            const geometry::PlanarSurface* s = planeOfFace(brep, y.face);
            if (s == nullptr) continue;
            const geometry::Vector3 ns = s->placement().axis();
            const double d = dot(ns, q->placement().origin() - s->placement().origin());
            if (std::fabs(dot(ns, nq)) < 1.0 - engine.policy.tolerance.angular ||
                cross(nq, ns).length() > alignmentNormalCross || std::fabs(d) > tolerance)
                continue;
            const PlanarContactGraph graph =
                buildPlanarContactGraph(brep, y.face, brep, x.face, engine.policy, engine.limits, stop, false, nullptr);
            if (graph.code == "union_cancelled" || graph.code == "union_budget") {
                // The graph sees the engine's own stops as a cancel: say which.
                engine.throwIfServiceStopped();
                throw Failure(graph.code, graph.message);
            }
            // Planes that are exactly one plane stay as they are.
            if (graph.code != "planar_contact_graph_ready" || graph.crossings.empty() || !graph.approximateCoplanar)
                continue;
            geometry::PlanarSurface candidate = geometry::PlanarSurface::fromStoredFrame(
                q->id(), q->placement().origin() - ns * d, q->placement().axis(), q->placement().xDirection());
            if (aligned &&
                (candidate.placement().origin() - aligned->placement().origin()).length() > tolerance / 128.0)
                throw Failure("planar_contact_support_ambiguous", "Contact cap has multiple incompatible base planes");
            aligned = candidate;
        }
        if (!aligned) continue;
        for (geometry::AnalyticSurface& surface : work.surfaces) {
            if (surface.id() != q->id()) continue;
            surface = *aligned;
            changed = true;
        }
    }
    if (changed && !validateBrep(*makeBrep(work), engine.policy).valid)
        throw Failure("planar_contact_support_invalid", "Aligned contact support failed native B-rep validation");
    return changed;
}

void snapLineDomains(BrepStorage& work, double tolerance) {
    std::map<CurveId, std::size_t> lines;
    for (std::size_t i = 0; i < work.curves.size(); ++i)
        if (work.curves[i].kind() == geometry::CurveKind::straightLine) lines.emplace(work.curves[i].id(), i);
    std::map<CurveId, std::size_t> edgesPerCurve;
    for (const Edge& edge : work.edges) ++edgesPerCurve[edge.curve];
    struct RecordedDomain {
        geometry::ParameterDomain domain;
        bool consistent = true;
    };
    std::map<EdgeId, RecordedDomain> pcurveDomains;
    for (const PCurve& pcurve : work.pCurves) {
        const geometry::ParameterDomain domain = pcurve.curve.domain();
        auto [entry, inserted] = pcurveDomains.emplace(pcurve.edge, RecordedDomain{domain, true});
        if (!inserted && !(entry->second.domain == domain)) entry->second.consistent = false;
    }
    const double limit = tolerance / 128.0;
    for (const Edge& edge : work.edges) {
        auto line = lines.find(edge.curve);
        auto recorded = pcurveDomains.find(edge.id);
        if (line == lines.end() || edgesPerCurve[edge.curve] != 1 || recorded == pcurveDomains.end() ||
            !recorded->second.consistent)
            continue;
        const auto& curve = std::get<geometry::StraightLineCurve>(work.curves[line->second].value());
        const geometry::ParameterDomain& own = curve.domain();
        const geometry::ParameterDomain& wanted = recorded->second.domain;
        if (own == wanted) continue;
        if (std::fabs(wanted.lower - own.lower) > limit || std::fabs(wanted.upper - own.upper) > limit) continue;
        work.curves[line->second] = geometry::StraightLineCurve(curve.id(), curve.origin(), curve.direction(), wanted);
    }
}

void widenCylinderDomains(BrepStorage& work) {
    for (geometry::AnalyticSurface& surface : work.surfaces) {
        const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value());
        if (cylinder == nullptr) continue;
        const geometry::SurfaceParameterDomain& d = cylinder->domain();
        const double span = d.u.upper - d.u.lower;
        const double du = std::min(std::max((geometry::twoPi - span) * 0.25, 0.0), span * 0.125);
        const double dv = std::max(d.v.upper - d.v.lower, 1.0) * 0.125;
        surface = geometry::CylindricalSurface(cylinder->id(), cylinder->placement(), cylinder->radius(),
                                               {{d.u.lower - du, d.u.upper + du}, {d.v.lower - dv, d.v.upper + dv}});
    }
}

}  // namespace morvi::topology::freeform_detail
