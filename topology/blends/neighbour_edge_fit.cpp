// The unblended edges the vertex plans cut: moved to their cut vertices and
// shortened, or refused with the size that would fit.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/curve_restriction.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/march_trace.h"
#include "topology/blends/parameter_curve.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

struct NeighbourCut {
    VertexId vertex;
    VertexId newVertex;
};

void checkNeighbourCurveKind(const geometry::AnalyticCurve& curve, const EdgeBlendRequest& request, const EdgeId& edge) {
    const auto& value = curve.value();
    if (std::holds_alternative<geometry::StraightLineCurve>(value) ||
        std::holds_alternative<geometry::CircularCurve>(value))
        return;
    if (request.gateV14 && std::holds_alternative<geometry::EllipticalCurve>(value)) return;
    if (request.gateV2 && std::holds_alternative<geometry::BSplineCurve>(value)) return;
    const char* message = request.gateV14 ? "An edge next to the blend is not a line, circle, ellipse or B-spline."
                          : request.gateV2 ? "An edge next to the blend is not a line, circle or B-spline."
                                           : "An edge next to the blend is not a line or circle.";
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode, message, edge, {}, {});
}

std::string lengthNoteNumber(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// The fit failed: the cuts meet (the edge vanishes) or pass each other.
// The size suggested makes the cuts just meet, so it is itself refused: a
// strict bound on the sizes that fit.
[[noreturn]] void refuseNeighbourFit(const BlendAssembly& assembly, const EdgeId& edge,
                                     const geometry::AnalyticCurve& curve, double kept, double span, double removed) {
    const Evaluator& evaluator = assembly.evaluator;
    bool scalable = true;
    for (const auto& [vertex, plan] : evaluator.vertexPlans)
        for (const auto& [blended, closing] : plan.closingEdges) scalable = scalable && evaluator.blends.at(blended).scalable;
    std::optional<double> fits;
    if (scalable && removed > 0.0) fits = span * evaluator.request.size / removed;
    if (kept > -evaluator.tolerance.linear)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::faceVanishesCode,
                                             "The size would remove a face completely.", edge, {}, {}, fits);
    std::string message = "The size does not fit on the faces next to the edge.";
    if (!fits && evaluator.request.gateV9g) {
        std::optional<double> length;
        if (std::holds_alternative<geometry::StraightLineCurve>(curve.value())) length = span;
        if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value())) length = circle->radius() * span;
        if (length) message += " The edge it would have to stop on is " + lengthNoteNumber(*length) + " mm long.";
    }
    edge_blend_detail::throwBlendFailure(edge_blend_detail::faceTooSmallCode, std::move(message), edge, {}, {}, fits);
}

geometry::ParametricCurve shortenedTrace(const BlendAssembly& assembly, const PCurve& pcurve,
                                         const geometry::AnalyticCurve& trimmed, double lo, double hi,
                                         const EdgeId& edge) {
    const EdgeBlendRequest& request = assembly.evaluator.request;
    const geometry::ParameterDomain domain{lo, hi};
    const auto refuseCurvedTrace = [&]() -> geometry::ParametricCurve {
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                             "An edge next to the blend has a curved parameter trace.", edge, {}, {});
    };
    const auto& value = pcurve.curve.value();
    if (const auto* line = std::get_if<geometry::ParameterLine>(&value))
        return geometry::ParameterLine(line->origin(), line->direction(), domain);
    if (!request.gateV2) return refuseCurvedTrace();
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&value))
        return geometry::ParameterCircle(circle->centre(), circle->xAxis(), circle->yAxis(), domain);
    if (const auto* ellipse = std::get_if<geometry::ParameterEllipse>(&value))
        return geometry::ParameterEllipse(ellipse->centre(), ellipse->xAxis(), ellipse->yAxis(), domain);
    const Evaluator& evaluator = assembly.evaluator;
    const geometry::AnalyticSurface* surface = evaluator.source.findSurface(pcurve.surface);
    const bool onPlane = surface == nullptr || std::holds_alternative<geometry::PlanarSurface>(surface->value());
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&value); spline != nullptr && request.gateV3) {
        const geometry::ParameterDomain own = spline->domain();
        const auto* plane = surface == nullptr ? nullptr : std::get_if<geometry::PlanarSurface>(&surface->value());
        const auto* line = std::get_if<geometry::StraightLineCurve>(&trimmed.value());
        if (request.gateV15a && plane != nullptr && line != nullptr && (own.lower > lo || own.upper < hi)) {
            // The trace cannot be cut to a range it does not cover; on a
            // plane the line's own image is exact.
            const geometry::AxisPlacement3& frame = plane->placement();
            const geometry::Vector3 offset = line->origin() - frame.origin();
            const geometry::Vector3 along = line->direction().vector();
            return geometry::ParameterLine(
                {dot(offset, frame.xDirection().vector()), dot(offset, frame.yDirection().vector())},
                {dot(along, frame.xDirection().vector()), dot(along, frame.yDirection().vector())}, domain);
        }
        geometry::ParametricCurve restricted = edge_blend_detail::restrictParameterCurve(*spline, lo, hi);
        if (!evaluator.gatesThroughV8() || onPlane ||
            edge_blend_detail::parameterCurveFollows(surface, restricted, trimmed, evaluator.tolerance.linear,
                                                     std::sin(evaluator.tolerance.angular)))
            return restricted;
        const geometry::ParameterDomain cut = restricted.domain();
        std::optional<geometry::ParametricCurve> marched = edge_blend_detail::marchTraceOnSurface(
            *surface, trimmed, restricted.pointAt(0.5 * (cut.lower + cut.upper)), evaluator.tolerance.linear);
        return marched ? std::move(*marched) : std::move(restricted);
    }
    if (onPlane) return refuseCurvedTrace();
    const geometry::ParameterDomain own = pcurve.curve.domain();
    const geometry::ParameterPoint2 start = pcurve.curve.pointAt(0.5 * (own.lower + own.upper));
    std::optional<geometry::ParametricCurve> traced = edge_blend_detail::parameterCurveOn(
        surface, trimmed, start, evaluator.tolerance.linear, evaluator.freeformBlends(),
        request.gateV9e);
    if (!traced) return refuseCurvedTrace();
    return *traced;
}

}  // namespace

void BlendAssembly::fitNeighbourEdges() {
    std::map<EdgeId, std::vector<std::size_t>> tracesOfEdge;
    for (std::size_t i = 0; i < builder.storage.pCurves.size(); ++i)
        tracesOfEdge[builder.storage.pCurves[i].edge].push_back(i);
    std::map<EdgeId, std::vector<NeighbourCut>> cutList;
    for (const auto& [vertex, plan] : evaluator.vertexPlans)
        for (const auto& [edge, newVertex] : plan.cuts) cutList[edge].push_back({vertex, newVertex});

    for (const auto& [edgeId, cuts] : cutList) {
        Edge& edge = builder.edgeRecord(edgeId);
        const Edge& sourceEdge = *evaluator.source.findEdge(edgeId);
        const geometry::AnalyticCurve& curve = *evaluator.source.findCurve(sourceEdge.curve);
        checkNeighbourCurveKind(curve, evaluator.request, edgeId);
        const geometry::ParameterDomain domain = curve.domain();
        const double span = domain.upper - domain.lower;
        double lo = domain.lower;
        double hi = domain.upper;
        double removed = 0.0;
        double cutParameter = domain.lower;
        const bool closedEdge = sourceEdge.start == sourceEdge.end;
        for (const NeighbourCut& cut : cuts) {
            if (!closedEdge)
                cutParameter = edge_blend_detail::curveParameterOf(&curve, builder.vertexPositions.at(cut.newVertex));
            const bool startCut = cut.vertex == sourceEdge.start;
            if (startCut) edge.start = cut.newVertex;
            if (cut.vertex == sourceEdge.end) edge.end = cut.newVertex;
            if (startCut == sourceEdge.sameSense) {
                lo = cutParameter;
                removed += cutParameter - domain.lower;
            } else {
                hi = cutParameter;
                removed += domain.upper - cutParameter;
            }
        }
        const bool line = std::holds_alternative<geometry::StraightLineCurve>(curve.value());
        if (!(hi - lo > std::max(span, 1.0) * 1e-12) || (line && !(hi - lo > evaluator.tolerance.linear)))
            refuseNeighbourFit(*this, edgeId, curve, hi - lo, span, removed);

        const geometry::AnalyticCurve trimmed = trimmedCurve(curve, curve.id(), lo, hi);
        if (evaluator.topology.curveUses.at(sourceEdge.curve) == 1) {
            if (geometry::AnalyticCurve* stored = builder.curveRecord(curve.id())) *stored = trimmed;
        } else {
            const CurveId fresh = builder.ids.next<geometry::CurveIdTag>();
            builder.storage.curves.push_back(trimmedCurve(curve, fresh, lo, hi));
            edge.curve = fresh;
        }
        for (const std::size_t trace : tracesOfEdge[edgeId]) {
            PCurve& pcurve = builder.storage.pCurves[trace];
            pcurve.curve = shortenedTrace(*this, pcurve, trimmed, lo, hi, edgeId);
        }
        builder.trimmedEdges.insert(edgeId);
    }
}

geometry::AnalyticCurve trimmedCurve(const geometry::AnalyticCurve& curve, const CurveId& id, double a, double b) {
    const geometry::ParameterDomain domain{a, b};
    const auto& value = curve.value();
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&value))
        return geometry::StraightLineCurve(id, line->origin(), line->direction(), domain);
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&value))
        return geometry::CircularCurve(id, circle->placement(), circle->radius(), domain);
    if (const auto* ellipse = std::get_if<geometry::EllipticalCurve>(&value))
        return geometry::EllipticalCurve(id, ellipse->placement(), ellipse->semiAxisX(), ellipse->semiAxisY(), domain);
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&value))
        return edge_blend_detail::restrictCurve(*spline, id, a, b);
    throw std::invalid_argument("Only lines, circles, ellipses and B-splines can be trimmed");
}

}  // namespace morvi::topology
