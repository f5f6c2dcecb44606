#include "document/holes/hole_position_candidates.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "document/bodies/brep_body_record.h"
#include "document/features/feature_record.h"
#include "document/holes/hole_face_owner.h"
#include "document/regeneration/vertex_publication.h"
#include "document/state/document_state.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/curves/circular_curve.h"
#include "geometry/curves/trimmed_curve.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/transform3.h"
#include "geometry/surfaces/planar_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/face_edge_uses.h"

namespace morvi::document {
namespace {

// Tilts of the circle axis up to about 0.0026 degrees still count as square
// to the face.
constexpr double candidateAxisAlignment = 0.999999999;

const geometry::CircularCurve* circleOf(const geometry::AnalyticCurve& curve) {
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value())) return circle;
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value()))
        return std::get_if<geometry::CircularCurve>(&trimmed->basis());
    return nullptr;
}

geometry::Direction3 placedDirection(const geometry::Transform3& placement, const geometry::Vector3& direction) {
    // The vector's own check throws for non-finite coordinates.
    return geometry::Direction3(placement.applyToVector(direction));
}

void addVertexCandidates(const FaceOwner& owner, const topology::Brep& brep, const topology::Face& face,
                         const geometry::Transform3& placement, std::vector<HolePositionCandidate>& out) {
    for (const topology::EdgeUse* use : topology::faceEdgeUses(brep, face)) {
        const topology::Edge* edge = brep.findEdge(use->edge);
        if (edge == nullptr) continue;
        const topology::VertexId kernel = edge->sameSense == use->orientation ? edge->start : edge->end;
        const VertexId mapped = documentVertexOf(*owner.producer, *owner.body, kernel);
        if (mapped.namespaceWord() == 0 || mapped.value() == 0) continue;
        const topology::Vertex* vertex = brep.findVertex(kernel);
        if (vertex == nullptr) continue;
        const EntityId source = retagged<EntityIdTag>(mapped);
        const bool listed =
            std::any_of(out.begin(), out.end(), [&](const HolePositionCandidate& c) { return c.source == source; });
        if (listed) continue;
        out.push_back({HolePositionCandidate::vertexKind, source, placement.applyToPoint(vertex->position)});
    }
}

void addCircleCentreCandidates(const FaceOwner& owner, const topology::Brep& brep, const geometry::Point3& planeOrigin,
                               const geometry::Direction3& normal, double tolerance,
                               const geometry::Transform3& placement, std::vector<HolePositionCandidate>& out) {
    const std::size_t vertexCount = out.size();
    for (const BrepBodyEdgeEntry& entry : owner.body->edges) {
        const topology::Edge* edge = brep.findEdge(entry.brepEdge);
        const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
        const geometry::CircularCurve* circle = curve != nullptr ? circleOf(*curve) : nullptr;
        if (circle == nullptr) continue;
        const geometry::Point3 centre = placement.applyToPoint(circle->placement().origin());
        const geometry::Direction3 axis = placedDirection(placement, circle->placement().axis());
        if (std::fabs(geometry::dot(normal, centre - planeOrigin)) > tolerance) continue;
        if (std::fabs(geometry::dot(normal, axis)) < candidateAxisAlignment) continue;
        const bool near =
            std::any_of(out.begin() + static_cast<std::ptrdiff_t>(vertexCount), out.end(),
                        [&](const HolePositionCandidate& c) { return !((c.position - centre).length() > tolerance); });
        if (near) continue;
        out.push_back({HolePositionCandidate::circleCentreKind, retagged<EntityIdTag>(entry.documentEdge), centre});
    }
}

}  // namespace

std::vector<HolePositionCandidate> holePositionCandidates(const DocumentState& state, const FaceId& face) {
    std::vector<HolePositionCandidate> candidates;
    const std::optional<FaceOwner> owner = findFaceOwner(state, face);
    if (!owner) return candidates;
    const topology::Brep& brep = *asBodyFeature(owner->producer)->brep;
    const PlanarBrepFace planar = findPlanarBrepFace(brep, owner->brepFace);
    if (planar.plane == nullptr) return candidates;
    const geometry::Transform3 placement = ownerPlacement(*owner);
    const geometry::Point3 origin = placement.applyToPoint(planar.plane->placement().origin());
    const geometry::Direction3 normal = placedDirection(placement, planar.plane->placement().axis());
    addVertexCandidates(*owner, brep, *planar.face, placement, candidates);
    addCircleCentreCandidates(*owner, brep, origin, normal, state.properties.tolerance.linear, placement, candidates);
    return candidates;
}

std::optional<HolePositionCandidate> nearestHolePositionCandidate(const std::vector<HolePositionCandidate>& candidates,
                                                                  const geometry::Point3& point, double radius) {
    std::optional<HolePositionCandidate> nearest;
    double best = radius;
    for (const HolePositionCandidate& candidate : candidates) {
        const double distance = (candidate.position - point).length();
        if (!geometry::isFinite(distance)) geometry::detail::throwNonFiniteCoordinates();
        if (distance > best) continue;
        nearest = candidate;
        best = distance;
    }
    return nearest;
}

}  // namespace morvi::document
