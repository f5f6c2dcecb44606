// Where each blend meets its two faces, and how its face closes through the
// edges its two vertex plans left at its ends.

#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

const VertexId& contactEndVertex(const Evaluator& evaluator, const Blend& blend, const VertexId& vertex, int side) {
    const VertexPlan& plan = evaluator.vertexPlans.at(vertex);
    const auto found = plan.sideEnds.find({blend.edge, side});
    if (found == plan.sideEnds.end())
        edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "A blend end has no vertex.",
                                             blend.edge, {}, {});
    return found->second;
}

// A straight contact segment that is not longer than the tolerance: its
// blend ends meet (the side face vanishes) or pass each other. The size
// suggested is where the setbacks would just meet, so it is itself refused:
// a strict bound.
[[noreturn]] void refuseShortContact(const Blend& blend, int side, double diff, double edgeLength, double linear) {
    std::optional<double> fits;
    if (blend.scalable && edgeLength - diff > 0.0) fits = edgeLength * blend.size / (edgeLength - diff);
    if (diff > -linear)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::faceVanishesCode,
                                             "The blend would remove a face completely.", blend.edge,
                                             blend.sideFace(side), {}, fits);
    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendsOverlapCode,
                                         "Blends at the two ends of this edge overlap.", blend.edge,
                                         blend.sideFace(side), {}, fits);
}

}  // namespace

void BlendAssembly::addContactEdges() {
    const IdentityWords& operand = builder.operand.identity;
    const double linear = evaluator.tolerance.linear;
    for (const auto& [edgeId, blend] : evaluator.blends) {
        const Edge& edge = *blend.entity;
        const geometry::ParameterDomain domain = blend.curve->domain();
        for (int side = 0; side < 2; ++side) {
            const VertexId start = contactEndVertex(evaluator, blend, edge.start, side);
            const VertexId end = contactEndVertex(evaluator, blend, edge.end, side);
            std::vector<SourceRecord> sources{{operand, ResultEntity(edgeId)},
                                              {operand, ResultEntity(blend.sideFace(side))}};
            EdgeId contact;
            if (blend.form == BlendForm::Freeform) {
                edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                                     "This edge needs a freeform blend, which is not available yet.",
                                                     edgeId, {}, {});
            } else if (blend.form == BlendForm::Circular) {
                // Without mitres the contact circles keep the edge's whole
                // angular domain, so their angles are the edge's angles.
                const geometry::AxisPlacement3& circle = *blend.circle;
                const geometry::AxisPlacement3 placement(
                    circle.origin() + circle.axis().vector() * blend.contactHeights[side], circle.axis(),
                    circle.xDirection());
                const CurveId curve = builder.ids.next<geometry::CurveIdTag>();
                contact = builder.addEdge(geometry::CircularCurve(curve, placement, blend.contactRadii[side], domain),
                                          start, end, edge.sameSense, std::move(sources));
            } else {
                const Point3 origin = blend.line.origin + blend.contactOffsets[side];
                const Vector3& direction = blend.line.direction;
                const double tStart = dot(direction, builder.vertexPositions.at(start) - origin);
                const double tEnd = dot(direction, builder.vertexPositions.at(end) - origin);
                const double lo = edge.sameSense ? tStart : tEnd;
                const double hi = edge.sameSense ? tEnd : tStart;
                const double diff = hi - lo;
                if (diff <= linear) refuseShortContact(blend, side, diff, domain.upper - domain.lower, linear);
                if (direction.length() <= 1e-15)
                    throw std::invalid_argument("Direction must have non-zero magnitude");
                const CurveId curve = builder.ids.next<geometry::CurveIdTag>();
                contact = builder.addEdge(
                    geometry::StraightLineCurve(curve, origin, geometry::Direction3(direction), {lo, hi}), start, end,
                    edge.sameSense, std::move(sources));
            }
            contactEdges[{edgeId, side}] = contact;
        }
    }
}

std::vector<EdgeUseId> BlendAssembly::blendFaceLoop(const Blend& blend) {
    const EdgeId& c0 = contactEdgeOf(blend.edge, 0);
    const EdgeId& c1 = contactEdgeOf(blend.edge, 1);
    const bool a0 = blend.sides[0].alongBound;
    const bool a1 = blend.sides[1].alongBound;
    std::vector<EdgeUseId> loop;
    if (blend.closed) {
        const EdgeId& seam = evaluator.vertexPlans.at(blend.entity->start).closingEdges.at(blend.edge).front();
        loop.push_back(addUse(c0, !a0));
        VertexId current = builder.edgeStart(c0);
        loop.push_back(continueBoundary(seam, current));
        loop.push_back(addUse(c1, !a1));
        loop.push_back(continueBoundary(seam, current));
        return loop;
    }
    const auto refuseOpenLoop = [&] {
        edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "A blend face does not close.",
                                             blend.edge, {}, {});
    };
    loop.push_back(addUse(c0, !a0));
    VertexId current = a0 ? builder.edgeStart(c0) : builder.edgeEnd(c0);
    const VertexId& first = a0 ? blend.entity->start : blend.entity->end;
    const VertexId& second = a0 ? blend.entity->end : blend.entity->start;
    for (const EdgeId& closing : evaluator.vertexPlans.at(first).closingEdges.at(blend.edge))
        loop.push_back(continueBoundary(closing, current));
    if ((a1 ? builder.edgeEnd(c1) : builder.edgeStart(c1)) != current) refuseOpenLoop();
    loop.push_back(addUse(c1, !a1));
    current = a1 ? builder.edgeStart(c1) : builder.edgeEnd(c1);
    const std::vector<EdgeId>& closingAtSecond = evaluator.vertexPlans.at(second).closingEdges.at(blend.edge);
    for (auto closing = closingAtSecond.rbegin(); closing != closingAtSecond.rend(); ++closing)
        loop.push_back(continueBoundary(*closing, current));
    if (useStart(loop.front()) != current) refuseOpenLoop();
    return loop;
}

}  // namespace morvi::topology
