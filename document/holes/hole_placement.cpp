#include "document/holes/hole_placement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "document/bodies/brep_body_record.h"
#include "document/features/feature_record.h"
#include "document/holes/hole_face_owner.h"
#include "document/holes/hole_placement_sketch.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/transform3.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/trims/trim_context.h"
#include "topology/brep/brep.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/features/coded_error.h"
#include "topology/trims/face_trim_retry.h"

namespace morvi::document {
namespace {

constexpr geometry::TrimLimits placementTrimLimits{200000, 4096, 20000, 80};
// Samples per curved edge of the fallback outline, and how far outside it a
// point must lie to be refused: the outline cuts corners, so only points
// clearly off the face are refused when the exact trims are unavailable.
constexpr int outlineSamplesPerEdge = 64;
constexpr double outlineMarginInTolerances = 10.0;

struct OutlineSegment {
    geometry::ParameterPoint2 a;
    geometry::ParameterPoint2 b;
};

[[noreturn]] void refuseTarget(const DocumentState& state, const BodyId& target, BodyOriginStatus status) {
    std::string message = "The Hole's target is not an active solid body before it";
    std::optional<std::string> replaced;
    if (status == BodyOriginStatus::consumed) replaced = replacedBodyMessage(state, target);
    message += replaced ? ": " + *replaced : ".";
    topology::raiseCodedError("hole_target_not_solid", message);
}

geometry::ParameterPoint2 inPlane(const geometry::PlanarSurface& plane, const geometry::Point3& local) {
    const geometry::AxisPlacement3& frame = plane.placement();
    const geometry::Vector3 d = local - frame.origin();
    return {geometry::dot(d, frame.xDirection()), geometry::dot(d, frame.yDirection())};
}

// The face's edges as straight pieces in the plane's parameter space. A curve
// whose sampled ends miss the edge's vertices (it spans more than the edge)
// is replaced by the chord between them.
std::vector<OutlineSegment> faceOutline(const topology::Brep& brep, const topology::Face& face,
                                        const geometry::PlanarSurface& plane, double tolerance) {
    std::vector<OutlineSegment> outline;
    for (const topology::EdgeUse* use : topology::faceEdgeUses(brep, face)) {
        const topology::Edge* edge = brep.findEdge(use->edge);
        const topology::Vertex* start = edge != nullptr ? brep.findVertex(edge->start) : nullptr;
        const topology::Vertex* end = edge != nullptr ? brep.findVertex(edge->end) : nullptr;
        if (start == nullptr || end == nullptr) continue;
        std::vector<geometry::Point3> points{start->position, end->position};
        const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
        if (curve != nullptr && curve->kind() != geometry::CurveKind::straightLine) {
            const geometry::ParameterDomain domain = curve->domain();
            std::vector<geometry::Point3> samples;
            for (int i = 0; i <= outlineSamplesPerEdge && std::isfinite(domain.width()); ++i)
                samples.push_back(curve->pointAt(domain.lower + domain.width() * i / outlineSamplesPerEdge));
            if (!edge->sameSense) std::reverse(samples.begin(), samples.end());
            const double slack = 1e3 * tolerance;
            if (samples.size() > 1 && (samples.front() - start->position).length() <= slack &&
                (samples.back() - end->position).length() <= slack)
                points = std::move(samples);
        }
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            outline.push_back({inPlane(plane, points[i]), inPlane(plane, points[i + 1])});
    }
    return outline;
}

double segmentDistance(const OutlineSegment& s, const geometry::ParameterPoint2& p) {
    const double du = s.b.u - s.a.u;
    const double dv = s.b.v - s.a.v;
    const double length2 = du * du + dv * dv;
    double t = length2 > 0.0 ? ((p.u - s.a.u) * du + (p.v - s.a.v) * dv) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.u - (s.a.u + t * du), p.v - (s.a.v + t * dv));
}

// Even-odd over every loop, so a point in an inner loop is outside.
bool clearlyOutsideOutline(const std::vector<OutlineSegment>& outline, const geometry::ParameterPoint2& p,
                           double margin) {
    if (outline.empty()) return false;
    bool inside = false;
    double nearest = INFINITY;
    for (const OutlineSegment& s : outline) {
        if ((s.a.v > p.v) != (s.b.v > p.v) && p.u < (s.b.u - s.a.u) * (p.v - s.a.v) / (s.b.v - s.a.v) + s.a.u)
            inside = !inside;
        nearest = std::min(nearest, segmentDistance(s, p));
    }
    return !inside && nearest > margin;
}

[[noreturn]] void refusePoint(std::size_t index) {
    topology::raiseCodedError("hole_point_off_face", "Point " + std::to_string(index + 1) +
                                                         " of the placement sketch lies off the placement face.");
}

}  // namespace

HolePlacement resolveHolePlacement(const DocumentState& state, const SketchFeature& sketch, const BodyId& target,
                                   std::size_t featureIndex) {
    const auto* support = std::get_if<FaceSupport>(&sketch.support);
    if (sketch.sketchKind != SketchKind::planar || support == nullptr)
        topology::raiseCodedError("hole_sketch_not_on_face",
                                  "The placement sketch must be a 2D sketch on a planar face of the target.");
    const BodyOrigin origin = bodyOrigin(state, target, featureIndex);
    if (origin.status != BodyOriginStatus::available) refuseTarget(state, target, origin.status);

    const BodyFeature* producer = asBodyFeature(origin.producer);
    const topology::Body* body =
        producer != nullptr && producer->brep ? producer->brep->findBody(origin.body->brepBody) : nullptr;
    if (body == nullptr || !body->solid)
        topology::raiseCodedError("hole_target_not_solid",
                                  "A Hole cuts a solid body; the placement face is on a surface body.");
    const topology::Brep& brep = *producer->brep;

    const auto entry = std::find_if(origin.body->faces.begin(), origin.body->faces.end(),
                                    [&](const BrepBodyFaceEntry& e) { return e.documentFace == support->face; });
    if (entry == origin.body->faces.end())
        topology::raiseCodedError("hole_sketch_not_on_face",
                                  "The placement sketch's face is not a face of the Hole's target.");
    const PlanarBrepFace planar = findPlanarBrepFace(brep, entry->brepFace);
    if (planar.plane == nullptr)
        topology::raiseCodedError("hole_face_not_planar", "The placement sketch's face is not planar.");
    const std::vector<const SketchPointEntity*> points = placementPoints(sketch);
    if (points.empty())
        topology::raiseCodedError("hole_no_points", "The placement sketch has no point to place a hole at.");

    HolePlacement placement;
    const geometry::Transform3 toWorld = producer->placement * origin.body->placement;
    placement.target = {topology::IdentityWords::of(target), producer->brep, origin.body->brepBody, toWorld};
    const geometry::Vector3 normal = planar.plane->placement().axis();
    placement.outwardNormal = toWorld.applyToDirection(geometry::Direction3(planar.face->sameSense ? normal : -normal));
    const geometry::Transform3 toLocal = toWorld.inverse();
    const double tolerance = state.properties.tolerance.linear;

    std::optional<std::vector<OutlineSegment>> outline;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const geometry::ParameterPoint2& uv = points[i]->position;
        const geometry::Point3 world = sketch.frame.origin() + uv.u * geometry::Vector3(sketch.frame.xDirection()) +
                                       uv.v * geometry::Vector3(sketch.frame.yDirection());
        const geometry::ParameterPoint2 onFace = inPlane(*planar.plane, toLocal.applyToPoint(world));
        const geometry::TrimPointClassification found =
            topology::prepareNativeFaceTrims(brep, entry->brepFace, onFace, tolerance, placementTrimLimits, {});
        if (found.location == geometry::TrimLocation::outside) refusePoint(i);
        if (found.location == geometry::TrimLocation::unresolved) {
            if (!outline) outline = faceOutline(brep, *planar.face, *planar.plane, tolerance);
            if (clearlyOutsideOutline(*outline, onFace, outlineMarginInTolerances * tolerance)) refusePoint(i);
        }
        placement.points.push_back(points[i]->id);
        placement.positions.push_back(world);
    }
    return placement;
}

}  // namespace morvi::document
