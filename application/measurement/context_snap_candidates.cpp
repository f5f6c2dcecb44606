#include "application/measurement/context_snap_candidates.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "application/snapping/mesh_snap_candidates.h"
#include "document/measurement/context_bodies.h"
#include "document/measurement/measured_body.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/axis_placement3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::measurement {
namespace {

using application::SketchSnapCandidate;

}  // namespace

std::vector<SketchSnapCandidate> contextSnapCandidates(const document::SketchFeature& sketch,
                                                       const ContextBodies& context, double tolerance,
                                                       bool includeOffPlaneCentres) {
    if (context.bodies == nullptr || context.bodies->empty() || context.meshes.empty()) return {};
    std::vector<SketchSnapCandidate> candidates;
    for (SketchSnapCandidate& candidate : application::meshSnapCandidates(sketch, context.meshes, tolerance)) {
        if (candidate.kind == application::documentVertexSnap) {
            candidate.kind = application::contextVertexSnap;
        } else if (candidate.kind == application::documentCurveSnap) {
            candidate.kind = application::contextCurveSnap;
        } else {
            continue;
        }
        candidates.push_back(std::move(candidate));
    }
    const geometry::Transform3 toSketch = sketch.frame.toTransform().inverse();
    const geometry::Vector3 normal = sketch.frame.axis().vector();
    std::vector<SketchSnapCandidate> centres;
    for (const ContextBody& body : *context.bodies) {
        if (body.feature.brep == nullptr) continue;
        const topology::Brep& brep = *body.feature.brep;
        const geometry::Transform3 placement = body.feature.placement * body.body.placement;
        for (const document::BrepBodyEdgeEntry& entry : body.body.edges) {
            const topology::Edge* edge = brep.findEdge(entry.brepEdge);
            const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
            if (curve == nullptr) continue;
            const document::EntityId identity = document::retagged<document::EntityIdTag>(entry.documentEdge);
            bool matched = false;
            for (SketchSnapCandidate& candidate : candidates) {
                if (candidate.kind != application::contextCurveSnap || candidate.entity != identity) continue;
                matched = true;
                candidate.curve = *curve;
                candidate.placement = placement;
                for (const topology::VertexId& end : {edge->start, edge->end}) {
                    for (const document::BrepBodyVertexEntry& vertex : body.body.vertices) {
                        if (vertex.brepVertex != end) continue;
                        candidate.related.push_back({application::contextVertexSnap,
                                                     document::retagged<document::EntityIdTag>(vertex.documentVertex),
                                                     0.0});
                    }
                }
            }
            const geometry::CircularCurve* circle = circularBasisOf(*curve);
            if (!matched || circle == nullptr) continue;
            const bool known = std::any_of(centres.begin(), centres.end(), [&](const SketchSnapCandidate& c) {
                return c.entity == identity && c.value == 0.0;
            });
            if (known) continue;
            const geometry::Point3 centre = placement.applyToPoint(circle->placement().origin());
            const geometry::Vector3 axis = placement.applyToVector(circle->placement().axis().vector());
            const geometry::Vector3 unitAxis = axis / axis.length();
            const geometry::Point3 s = toSketch.applyToPoint(centre);
            const bool onPlane = std::abs(s.z()) <= tolerance && std::abs(geometry::dot(unitAxis, normal)) >= 0.999999999;
            if (!onPlane && !includeOffPlaneCentres) continue;
            SketchSnapCandidate candidate;
            candidate.kind = application::contextCentreSnap;
            candidate.entity = identity;
            candidate.u = s.x();
            candidate.v = s.y();
            candidate.position = centre;
            candidate.onPlane = onPlane;
            centres.push_back(std::move(candidate));
        }
    }
    std::erase_if(candidates, [](const SketchSnapCandidate& c) {
        return c.kind == application::contextCurveSnap && !c.onPlane && !c.curve;
    });
    candidates.insert(candidates.end(), std::make_move_iterator(centres.begin()), std::make_move_iterator(centres.end()));
    return candidates;
}

}  // namespace morvi::measurement
