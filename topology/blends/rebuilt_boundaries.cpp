// The neighbour faces of the blends rebuilt: contact edges traced on curved
// faces, loops rewritten through contact and end edges, and every entity the
// blends removed purged.

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/parameter_curve.h"
#include "topology/blends/surface_parameters.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;

bool isPlane(const geometry::AnalyticSurface& surface) {
    return std::holds_alternative<geometry::PlanarSurface>(surface.value());
}

ParameterPoint2 surfaceParametersAt(const Evaluator& evaluator, const geometry::AnalyticSurface& surface,
                                    const geometry::Point3& p) {
    return evaluator.request.gateV9a ? edge_blend_detail::closedFormParametersInDomain(&surface, p)
                                     : edge_blend_detail::closedFormParameters(&surface, p);
}

// Rotated to start at the first use whose edge stays, so that every splice
// finds a use before it.
std::vector<EdgeUseId> usesFromFirstKept(const Evaluator& evaluator, const Loop& loop) {
    std::vector<EdgeUseId> uses = loop.edgeUses;
    if (evaluator.droppedEdges.empty()) return uses;
    const auto kept = std::find_if(uses.begin(), uses.end(), [&](const EdgeUseId& use) {
        return !evaluator.droppedEdges.contains(evaluator.source.findEdgeUse(use)->edge);
    });
    if (kept != uses.end()) std::rotate(uses.begin(), kept, uses.end());
    return uses;
}

}  // namespace

void BlendAssembly::traceContactCurves() {
    std::map<std::pair<EdgeId, SurfaceId>, std::vector<const PCurve*>> ownTraces;
    for (const PCurve& pcurve : evaluator.source.storage.pCurves)
        if (evaluator.blends.contains(pcurve.edge)) ownTraces[{pcurve.edge, pcurve.surface}].push_back(&pcurve);
    const double linear = evaluator.tolerance.linear;
    const bool allowFallback = evaluator.freeformBlends();
    for (const auto& [edgeId, blend] : evaluator.blends) {
        for (int side = 0; side < 2; ++side) {
            const FaceId& face = blend.sideFace(side);
            const geometry::AnalyticSurface& surface =
                *evaluator.source.findSurface(evaluator.source.findFace(face)->surface);
            if (isPlane(surface)) continue;
            const Edge& contact = builder.findEdge(contactEdgeOf(edgeId, side));
            const geometry::AnalyticCurve& curve = builder.findCurve(contact.curve);
            const geometry::ParameterDomain domain = curve.domain();
            const auto traceFromStart = [&]() {
                const ParameterPoint2 start = surfaceParametersAt(evaluator, surface, curve.pointAt(domain.lower));
                return edge_blend_detail::parameterCurveOn(&surface, curve, start, linear, allowFallback,
                                                           evaluator.request.gateV9e);
            };
            const auto addTrace = [&](std::uint64_t occurrence, geometry::ParametricCurve trace) {
                builder.storage.pCurves.push_back(PCurve{builder.ids.next<geometry::PCurveIdTag>(), contact.id,
                                                         surface.id(), occurrence, std::move(trace), std::nullopt});
            };
            bool matched = false;
            for (const PCurve* ownTrace : ownTraces[{edgeId, surface.id()}]) {
                const PCurve& own = *ownTrace;
                matched = true;
                const auto* line = std::get_if<geometry::ParameterLine>(&own.curve.value());
                if (line == nullptr) {
                    if (!evaluator.request.gateV15a)
                        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                                             "The edge has a curved parameter trace.", edgeId, face,
                                                             {});
                    std::optional<geometry::ParametricCurve> traced = traceFromStart();
                    if (!traced)
                        edge_blend_detail::throwBlendFailure(
                            edge_blend_detail::blendValidationCode,
                            "A blend contact curve has no parameter trace on its face.", edgeId, face, {});
                    addTrace(own.occurrence, snapTraceEnds(surface, std::move(*traced)));
                    continue;
                }
                // The contact runs beside the edge's own parameter line: the
                // same line, moved across it.
                const double middle = 0.5 * (domain.lower + domain.upper);
                const ParameterPoint2 onLine{line->origin().u + middle * line->direction().u,
                                             line->origin().v + middle * line->direction().v};
                ParameterPoint2 here = edge_blend_detail::closedFormParameters(&surface, curve.pointAt(middle));
                here.u = edge_blend_detail::unwrapAngleNear(here.u, onLine.u);
                if (edge_blend_detail::isTorus(&surface)) here.v = edge_blend_detail::unwrapAngleNear(here.v, onLine.v);
                const double du = line->direction().u != 0.0 ? 0.0 : here.u - onLine.u;
                const double dv = line->direction().v != 0.0 ? 0.0 : here.v - onLine.v;
                addTrace(own.occurrence,
                         geometry::ParameterLine({line->origin().u + du, line->origin().v + dv}, line->direction(),
                                                 domain));
            }
            if (matched) continue;
            if (std::optional<geometry::ParametricCurve> traced = traceFromStart())
                addTrace(0, snapTraceEnds(surface, std::move(*traced)));
        }
    }
}

geometry::ParametricCurve BlendAssembly::snapTraceEnds(const geometry::AnalyticSurface& surface,
                                                      geometry::ParametricCurve trace) const {
    const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&trace.value());
    if (!evaluator.request.gateV14 || spline == nullptr || spline->controlPoints().empty()) return trace;
    const bool torus = edge_blend_detail::isTorus(&surface);
    const std::optional<geometry::SurfaceParameterDomain> domain = std::visit(
        [](const auto& kind) -> std::optional<geometry::SurfaceParameterDomain> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface> ||
                          std::is_same_v<Kind, geometry::ConicalSurface> ||
                          std::is_same_v<Kind, geometry::SphericalSurface> ||
                          std::is_same_v<Kind, geometry::ToroidalSurface> ||
                          std::is_same_v<Kind, geometry::RevolutionSurface>)
                return kind.domain();
            return std::nullopt;
        },
        surface.value());
    if (!domain) return trace;
    const auto snapped = [](double x, const geometry::ParameterDomain& range) {
        if (x >= range.lower - 1e-7 && x < range.lower) return range.lower;
        if (x > range.upper && x <= range.upper + 1e-7) return range.upper;
        return x;
    };
    std::vector<geometry::ParameterPoint2> points = spline->controlPoints();
    bool moved = false;
    for (geometry::ParameterPoint2* end : {&points.front(), &points.back()}) {
        const geometry::ParameterPoint2 before = *end;
        end->u = snapped(end->u, domain->u);
        if (torus) end->v = snapped(end->v, domain->v);
        moved = moved || end->u != before.u || end->v != before.v;
    }
    if (!moved) return trace;
    return geometry::ParameterBSplineCurve(spline->degree(), std::move(points), spline->knotValues(),
                                           spline->multiplicities(), spline->closed(), spline->periodic());
}

void BlendAssembly::rebuildFaceBoundaries() {
    const Brep& source = evaluator.source;
    std::map<LoopId, std::size_t> loopPositions;
    for (std::size_t i = 0; i < builder.storage.loops.size(); ++i) loopPositions.emplace(builder.storage.loops[i].id, i);
    for (const FaceId& faceId : evaluator.topology.faces) {
        const Face* face = source.findFace(faceId);
        if (face == nullptr) continue;
        for (const FaceBoundId& boundId : face->bounds) {
            const Loop& loop = *source.findLoop(source.findFaceBound(boundId)->loop);
            std::vector<EdgeUseId> rebuilt;
            bool changed = false;
            for (const EdgeUseId& useId : usesFromFirstKept(evaluator, loop)) {
                const EdgeUse& use = *source.findEdgeUse(useId);
                const auto blend = evaluator.blends.find(use.edge);
                if (evaluator.droppedEdges.contains(use.edge)) {
                    changed = true;
                } else if (blend != evaluator.blends.end()) {
                    const int side = blend->second.sideFace(0) == faceId ? 0 : 1;
                    rebuilt.push_back(addUse(contactEdgeOf(use.edge, side), use.orientation));
                    changed = true;
                } else {
                    rebuilt.push_back(useId);
                    changed = changed || builder.trimmedEdges.contains(use.edge);
                }
                const Edge& edge = *source.findEdge(use.edge);
                const VertexId& reached = use.orientation ? edge.end : edge.start;
                const auto plan = evaluator.vertexPlans.find(reached);
                if (plan == evaluator.vertexPlans.end()) continue;
                const auto endEdges = plan->second.faceEdges.find(faceId);
                if (endEdges == plan->second.faceEdges.end()) continue;
                // Every use of this loop was dropped: the end edges have no
                // boundary to join.
                if (rebuilt.empty())
                    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode,
                                                         "A rebuilt face boundary is not continuous.", {}, faceId, {});
                VertexId current = useEnd(rebuilt.back());
                std::vector<EdgeId> splice = endEdges->second;
                const Edge& first = builder.findEdge(splice.front());
                if (first.start != current && first.end != current) std::reverse(splice.begin(), splice.end());
                for (const EdgeId& endEdge : splice) {
                    const Edge& record = builder.findEdge(endEdge);
                    if (record.start != current && record.end != current)
                        edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode,
                                                             "An end curve does not join its face boundary.", use.edge,
                                                             faceId, reached);
                    const bool forward = record.start == current;
                    current = forward ? record.end : record.start;
                    rebuilt.push_back(addUse(endEdge, forward));
                }
                changed = true;
            }
            for (std::size_t i = 0; i < rebuilt.size(); ++i) {
                const EdgeUseId& next = rebuilt[(i + 1) % rebuilt.size()];
                if (useEnd(rebuilt[i]) != useStart(next))
                    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode,
                                                         "A rebuilt face boundary is not continuous.", {}, faceId, {});
            }
            if (!changed) continue;
            if (const auto stored = loopPositions.find(loop.id); stored != loopPositions.end())
                builder.storage.loops[stored->second].edgeUses = rebuilt;
            builder.rebuiltFaces.insert(faceId);
        }
    }
}

void BlendAssembly::purgeRemovedEntities() {
    std::set<EdgeId> removed = evaluator.droppedEdges;
    for (const auto& [edge, blend] : evaluator.blends) removed.insert(edge);
    BrepStorage& storage = builder.storage;
    std::erase_if(storage.edges, [&](const Edge& edge) { return removed.contains(edge.id); });
    std::erase_if(storage.pCurves, [&](const PCurve& pcurve) { return removed.contains(pcurve.edge); });
    std::set<EdgeUseId> listed;
    for (const Loop& loop : storage.loops) listed.insert(loop.edgeUses.begin(), loop.edgeUses.end());
    std::erase_if(storage.edgeUses, [&](const EdgeUse& use) { return !listed.contains(use.id); });
    std::set<CurveId> curvesInUse;
    std::set<VertexId> verticesInUse;
    for (const Edge& edge : storage.edges) {
        curvesInUse.insert(edge.curve);
        verticesInUse.insert(edge.start);
        verticesInUse.insert(edge.end);
    }
    std::erase_if(storage.curves,
                  [&](const geometry::AnalyticCurve& curve) { return !curvesInUse.contains(curve.id()); });
    std::erase_if(storage.vertices, [&](const Vertex& vertex) { return !verticesInUse.contains(vertex.id); });
}

geometry::AnalyticSurface surfaceWithDomain(const geometry::AnalyticSurface& surface, double uLo, double uHi,
                                            double vLo, double vHi) {
    const geometry::SurfaceParameterDomain domain{{uLo, uHi}, {vLo, vHi}};
    const auto& value = surface.value();
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&value))
        return geometry::CylindricalSurface(cylinder->id(), cylinder->placement(), cylinder->radius(), domain);
    if (const auto* cone = std::get_if<geometry::ConicalSurface>(&value))
        return geometry::ConicalSurface(cone->id(), cone->placement(), cone->referenceRadius(), cone->semiAngle(),
                                        domain);
    if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&value))
        return geometry::ToroidalSurface(torus->id(), torus->placement(), torus->majorRadius(), torus->minorRadius(),
                                         domain);
    if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&value)) {
        constexpr double quarterTurn = 1.5707963267948966;
        const geometry::SurfaceParameterDomain clamped{
            {uLo, uHi}, {std::max(vLo, -quarterTurn), std::min(vHi, quarterTurn)}};
        return geometry::SphericalSurface(sphere->id(), sphere->placement(), sphere->radius(), clamped);
    }
    if (const auto* revolved = std::get_if<geometry::RevolutionSurface>(&value))
        return geometry::RevolutionSurface(revolved->id(), revolved->placement(), revolved->profile(), domain);
    return surface;
}

}  // namespace morvi::topology
