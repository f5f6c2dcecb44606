// The new faces of the blends: surface, sense, shell, sources and loop,
// then the traces of their boundary edges, then their entry into the
// builder's tables.

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_cross_section.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/edge_support.h"
#include "topology/blends/parameter_curve.h"
#include "topology/blends/surface_parameters.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

struct ParameterBox {
    double uLo = 1e300;
    double uHi = -1e300;
    double vLo = 1e300;
    double vHi = -1e300;

    void add(const ParameterPoint2& p) {
        uLo = std::min(uLo, p.u);
        uHi = std::max(uHi, p.u);
        vLo = std::min(vLo, p.v);
        vHi = std::max(vHi, p.v);
    }
};

}  // namespace

void BlendAssembly::buildBlendFaces() {
    const IdentityWords& operand = builder.operand.identity;
    for (const auto& [edgeId, blend] : evaluator.blends) {
        if (blend.chain != nullptr && !blend.chain->empty())
            // A chain's one fitted face is made with its first edge; fitted
            // chains are refused before this stage until they are built.
            edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                                 "This edge needs a freeform blend, which is not available yet.",
                                                 edgeId, {}, {});
        NewFace face(blendSurface(blend, builder.ids.next<geometry::SurfaceIdTag>(), evaluator.request.gateV9b));
        face.shell = evaluator.topology.faceShells.at(blend.sideFace(0));
        face.sources = {{operand, ResultEntity(edgeId)}};
        face.loop = blendFaceLoop(blend);
        face.tracedEdges = {contactEdgeOf(edgeId, 0), contactEdgeOf(edgeId, 1)};
        const bool a0 = blend.sides[0].alongBound;
        const VertexId& first = a0 ? blend.entity->start : blend.entity->end;
        const VertexId& second = a0 ? blend.entity->end : blend.entity->start;
        const std::vector<EdgeId>& closingFirst = evaluator.vertexPlans.at(first).closingEdges.at(edgeId);
        const std::vector<EdgeId>& closingSecond = evaluator.vertexPlans.at(second).closingEdges.at(edgeId);
        face.tracedEdges.insert(face.tracedEdges.end(), closingFirst.begin(), closingFirst.end());
        face.tracedEdges.insert(face.tracedEdges.end(), closingSecond.rbegin(), closingSecond.rend());

        const geometry::ParameterDomain domain = blend.curve->domain();
        const BlendSection section = blendSection(blend, 0.5 * (domain.lower + domain.upper));
        face.interiorPoint = blend.round ? section.centre + blend.size * edge_blend_detail::blendDirection(
                                                                             section.edgePoint - section.centre)
                                         : section.contacts[0] + 0.5 * (section.contacts[1] - section.contacts[0]);
        const std::optional<geometry::Direction3> normal =
            edge_blend_detail::surfaceNormalNear(&face.surface, face.interiorPoint);
        const Vector3 outward = faceNormalAt(evaluator.source, blend.sideFace(0), section.contacts[0]) +
                                faceNormalAt(evaluator.source, blend.sideFace(1), section.contacts[1]);
        face.sense = normal && dot(normal->vector(), outward) > 0.0;
        newFaces.push_back(std::move(face));
    }
}

void BlendAssembly::traceNewFaces() {
    const double linear = evaluator.tolerance.linear;
    for (NewFace& face : newFaces) {
        if (std::holds_alternative<geometry::PlanarSurface>(face.surface.value())) continue;
        const ParameterPoint2 start = edge_blend_detail::closedFormParameters(&face.surface, face.interiorPoint);
        const bool torus = edge_blend_detail::isTorus(&face.surface);
        ParameterBox box;
        for (const EdgeId& edgeId : face.tracedEdges) {
            const geometry::AnalyticCurve& curve = builder.findCurve(builder.findEdge(edgeId).curve);
            std::optional<geometry::ParametricCurve> trace = edge_blend_detail::parameterCurveOn(
                &face.surface, curve, start, linear, evaluator.freeformBlends(), evaluator.request.gateV9e);
            if (trace) {
                const geometry::ParameterDomain own = trace->domain();
                box.add(trace->pointAt(own.lower));
                box.add(trace->pointAt(own.upper));
                builder.storage.pCurves.push_back(PCurve{builder.ids.next<geometry::PCurveIdTag>(), edgeId,
                                                         face.surface.id(), 0, std::move(*trace), std::nullopt});
            }
            const geometry::ParameterDomain domain = curve.domain();
            for (int j = 0; j <= 16; ++j) {
                const double t = domain.lower + (domain.upper - domain.lower) * j / 16.0;
                ParameterPoint2 uv = edge_blend_detail::closedFormParameters(&face.surface, curve.pointAt(t));
                uv.u = edge_blend_detail::unwrapAngleNear(uv.u, start.u);
                if (torus) uv.v = edge_blend_detail::unwrapAngleNear(uv.v, start.v);
                box.add(uv);
            }
        }
        const double pad = std::max(std::abs(box.vHi - box.vLo), 1.0) * 1e-9;
        face.surface = surfaceWithDomain(face.surface, box.uLo - 1e-9, box.uHi + 1e-9, box.vLo - pad, box.vHi + pad);
    }
}

void BlendAssembly::commitNewFaces() {
    BrepStorage& storage = builder.storage;
    for (const NewFace& face : newFaces) {
        const LoopId loop = builder.ids.next<geometry::LoopIdTag>();
        storage.loops.push_back(Loop{loop, face.loop, std::nullopt});
        const FaceBoundId bound = builder.ids.next<geometry::FaceBoundIdTag>();
        storage.faceBounds.push_back(FaceBound{bound, loop, FaceBoundRole::outer, true, std::nullopt});
        const FaceId faceId = builder.ids.next<geometry::FaceIdTag>();
        storage.surfaces.push_back(face.surface);
        storage.faces.push_back(Face{faceId, face.surface.id(), {bound}, face.sense, std::nullopt});
        for (Shell& shell : storage.shells)
            if (shell.id == face.shell) shell.faces.push_back(faceId);
        builder.sources[{IdentityWords::of(faceId), 0}] = face.sources;
    }
}

}  // namespace morvi::topology
