#include "document/regeneration/extrusion_extents.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

#include "document/features/extrusion_parameters.h"
#include "document/features/feature_record.h"
#include "document/profiles/sketch_profile.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "document/regeneration/extrusion_sources.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/transform3.h"
#include "geometry/primitives/vector3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/bounds/native_body_bounds.h"
#include "topology/brep/body_faces.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/brep/face_edge_uses.h"

namespace morvi::document {

namespace {

constexpr double kLongestExtent = 1000000.0;
constexpr std::size_t kThroughAllBoundsBudget = 200000;

[[noreturn]] void refuseExtent(const std::string& text) { throw std::invalid_argument(text); }

double normalDot(const geometry::Direction3& n, double x, double y, double z) {
    const double value = n.x() * x + n.y() * y + n.z() * z;
    if (!std::isfinite(value)) refuseExtent("Geometry coordinates must be finite");
    return value;
}

// The sine of the angle between two unit directions.
double crossLength(const geometry::Direction3& a, const geometry::Direction3& b) {
    return geometry::cross(a.vector(), b.vector()).length();
}

// Where the target's material reaches along the sketch normal; +inf..-inf
// until something is known.
struct TargetBounds {
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();

    [[nodiscard]] bool known() const noexcept { return std::isfinite(lower) && std::isfinite(upper); }
    void include(double t) {
        lower = std::min(lower, t);
        upper = std::max(upper, t);
    }
};

struct PlacedTarget {
    const topology::Brep* brep = nullptr;
    topology::BodyId body;
    geometry::Transform3 placement = geometry::Transform3::identity();
};

PlacedTarget cutTargetOf(const DocumentState& state, const ExtrusionParameters& p, std::size_t featureIndex) {
    const std::vector<BodyId> targets = extrusionTargetBodies(p);
    if (targets.size() != 1) refuseExtent("cut_target_required: select exactly one target body");
    const BodyOrigin origin = bodyOrigin(state, targets.front(), featureIndex);
    if (origin.status == BodyOriginStatus::consumed) throwCombineTargetConsumed(state, targets.front());
    if (origin.status != BodyOriginStatus::available) refuseExtent("cut_target_missing");
    const BodyFeature& producer = *asBodyFeature(origin.producer);
    return {producer.brep.get(), origin.body->brepBody, producer.placement * origin.body->placement};
}

bool throughAllIsUsed(const ExtrusionParameters& p) {
    if (p.extent == ExtrusionExtent::throughAll) return true;
    return p.extent == ExtrusionExtent::twoSided &&
           (p.primarySideExtent == ExtrusionExtent::throughAll || p.oppositeSideExtent == ExtrusionExtent::throughAll);
}

// The legacy cut: planar and common-axis cylindrical faces, line and circle
// edges, the reach taken from their vertices and circles.
TargetBounds legacyTargetBounds(const PlacedTarget& target, const geometry::AxisPlacement3& frame,
                                double angularTolerance) {
    const topology::Brep& brep = *target.brep;
    const geometry::Direction3& n = frame.axis();
    const geometry::Point3& o = frame.origin();
    const auto along = [&](const geometry::Point3& local) {
        const geometry::Point3 p = target.placement.applyToPoint(local);
        return normalDot(n, p.x() - o.x(), p.y() - o.y(), p.z() - o.z());
    };
    TargetBounds bounds;
    const topology::Body* body = brep.findBody(target.body);
    if (body == nullptr) refuseExtent("cut_target_missing");
    for (const topology::Face* face : topology::bodyFaces(brep, *body)) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
            const geometry::Direction3 axis = target.placement.applyToDirection(cylinder->placement().axis());
            if (crossLength(axis, n) > angularTolerance)
                refuseExtent("cut_geometry_unsupported: cylinders must share the sweep axis direction");
        } else if (surface->kind() != geometry::SurfaceKind::planar) {
            refuseExtent("cut_geometry_unsupported: planar and common-axis cylindrical targets only");
        }
        for (const topology::EdgeUse* use : topology::faceEdgeUses(brep, *face)) {
            const topology::Edge* edge = brep.findEdge(use->edge);
            const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
            if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve->value())) {
                const double t = along(circle->placement().origin());
                bounds.include(t - circle->radius());
                bounds.include(t + circle->radius());
            } else if (curve->kind() == geometry::CurveKind::straightLine) {
                bounds.include(along(brep.findVertex(edge->start)->position));
                bounds.include(along(brep.findVertex(edge->end)->position));
            } else {
                refuseExtent("cut_geometry_unsupported: line and circular target boundaries only");
            }
        }
    }
    return bounds;
}

// The legacy cut sweeps only lines, circles and arcs: every member of the
// outer boundary and the holes of the profile region its key names.
void checkLegacyCutProfile(const DocumentState& state, const SketchFeature& sketch, const ExtrusionParameters& p) {
    SketchProfileOptions options;
    options.topologyTolerance = state.properties.tolerance.linear;
    options.chordTolerance = 0.001;
    options.segmentLimit = 8192;
    options.workLimit = 4000000;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    const auto sweepable = [&](const std::vector<SketchChainMember>& members) {
        return std::all_of(members.begin(), members.end(), [&](const SketchChainMember& member) {
            const SketchEntity* entity = sketch.findEntity(member.entity);
            return entity != nullptr && (std::holds_alternative<SketchLineEntity>(*entity) ||
                                         std::holds_alternative<SketchCircleEntity>(*entity) ||
                                         std::holds_alternative<SketchArcEntity>(*entity));
        });
    };
    for (const ProfileRegion& region : profile.regions) {
        if (region.reference != p.profileKey) continue;
        bool lineCircleArc = sweepable(region.outer.members);
        for (const ProfileLoop& hole : region.holes) lineCircleArc = lineCircleArc && sweepable(hole.members);
        if (!lineCircleArc) refuseExtent("cut_profile_unsupported: line, circle and arc boundaries only");
    }
}

TargetBounds cutTargetBounds(const DocumentState& state, const SketchFeature& sketch, const ExtrusionParameters& p,
                             std::size_t featureIndex, bool native) {
    const PlacedTarget target = cutTargetOf(state, p, featureIndex);
    const geometry::AxisPlacement3& frame = sketch.frame;
    if (!native) {
        const TargetBounds bounds = legacyTargetBounds(target, frame, state.properties.tolerance.angular);
        checkLegacyCutProfile(state, sketch, p);
        return bounds;
    }
    TargetBounds bounds;
    if (!throughAllIsUsed(p)) return bounds;
    try {
        const geometry::ParameterDomain reach =
            topology::boundNativeBodyProjection(*target.brep, target.body, frame.origin(), frame.axis(),
                                                target.placement, kThroughAllBoundsBudget, evaluationCancelled);
        bounds.lower = reach.lower;
        bounds.upper = reach.upper;
    } catch (const std::runtime_error& error) {
        refuseExtent(std::string("through_all_bounds_unresolved: ") + error.what());
    }
    return bounds;
}

bool isUsableLength(double value, double linearTolerance) {
    return std::isfinite(value) && value > linearTolerance && value <= kLongestExtent;
}

struct ExtentContext {
    const DocumentState& state;
    const SketchFeature& sketch;
    const ExtrusionParameters& p;
    std::size_t featureIndex;
    TargetBounds bounds;
    double margin;
    double linear;
};

void requireThroughAllTarget(const ExtentContext& c) {
    if (!c.p.cut) refuseExtent("through_all_requires_cut");
    if (!c.bounds.known()) refuseExtent("through_all_target_bounds_missing");
}

double limitDistance(const ExtentContext& c, const std::optional<FaceId>& limit) {
    if (!limit) refuseExtent("up_to_face_requires_one_direction_and_limit");
    return upToFaceDistance(c.state, c.featureIndex, c.sketch.frame, c.state.properties.tolerance.angular, *limit);
}

// One side of a two-sided extent, running in direction s.
double sideExtent(const ExtentContext& c, ExtrusionExtent kind, double s, double distance,
                  const std::optional<FaceId>& limit) {
    switch (kind) {
        case ExtrusionExtent::blind:
            return s * distance;
        case ExtrusionExtent::throughAll:
            requireThroughAllTarget(c);
            return s > 0.0 ? std::max(c.bounds.upper + c.margin, 0.0) : std::min(c.bounds.lower - c.margin, 0.0);
        case ExtrusionExtent::upToFace: {
            const double d = limitDistance(c, limit);
            if (!isUsableLength(s * d, c.linear)) refuseExtent("up_to_face_limit_not_ahead");
            return d;
        }
        default:
            refuseExtent("extrusion_extent_invalid: a side is Blind, Through-all or Up-to-face");
    }
}

}  // namespace

std::pair<double, double> extrusionExtents(const DocumentState& state, const SketchFeature& sketch,
                                           const ExtrusionParameters& p, std::size_t featureIndex, bool native) {
    const double linear = state.properties.tolerance.linear;
    // The second depth counts only where a second side is swept.
    const bool secondSide = p.extent == ExtrusionExtent::twoSided;
    if (!isUsableLength(p.depth, linear) || (secondSide && !isUsableLength(p.oppositeDepth, linear)))
        refuseExtent("extrusion_extent_invalid: distances must be positive and at most 1000000 mm");
    if (static_cast<std::uint8_t>(p.extent) > 3) refuseExtent("extrusion_extent_invalid");

    ExtentContext c{state, sketch, p, featureIndex, {}, std::max(1e-6, 16.0 * linear), linear};
    if (p.cut) c.bounds = cutTargetBounds(state, sketch, p, featureIndex, native);

    switch (p.extent) {
        case ExtrusionExtent::blind:
            return depthInterval(p);
        case ExtrusionExtent::twoSided: {
            if (p.midPlane) refuseExtent("two_sided_extent_conflicts_with_mid_plane");
            const double s = p.reversed ? -1.0 : 1.0;
            const double t1 = sideExtent(c, p.primarySideExtent, s, p.depth, p.limitFace);
            const double t2 = sideExtent(c, p.oppositeSideExtent, -s, p.oppositeDepth, p.oppositeLimitFace);
            const std::pair<double, double> interval{std::min(t1, t2), std::max(t1, t2)};
            if (p.usesSideExtents() &&
                !(std::isfinite(interval.second - interval.first) && interval.second - interval.first > linear))
                refuseExtent("two_sided_extent_invalid: the two sides enclose no length");
            return interval;
        }
        case ExtrusionExtent::throughAll: {
            requireThroughAllTarget(c);
            std::pair<double, double> interval;
            if (p.midPlane)
                interval = {std::min(c.bounds.lower - c.margin, 0.0), std::max(c.bounds.upper + c.margin, 0.0)};
            else if (p.reversed)
                interval = {std::min(c.bounds.lower - c.margin, 0.0), 0.0};
            else
                interval = {0.0, std::max(c.bounds.upper + c.margin, 0.0)};
            if (!isUsableLength(interval.second - interval.first, linear)) refuseExtent("through_all_extent_invalid");
            return interval;
        }
        case ExtrusionExtent::upToFace: {
            if (p.midPlane || !p.limitFace) refuseExtent("up_to_face_requires_one_direction_and_limit");
            const double d = limitDistance(c, p.limitFace);
            if (!isUsableLength(p.reversed ? -d : d, linear)) refuseExtent("up_to_face_limit_not_ahead");
            return p.reversed ? std::pair{d, 0.0} : std::pair{0.0, d};
        }
    }
    refuseExtent("extrusion_extent_invalid");
}

double upToFaceDistance(const DocumentState& state, std::size_t featureIndex, const geometry::AxisPlacement3& frame,
                        double angularTolerance, const FaceId& limit) {
    const BrepBodyRecord* holder = nullptr;
    const BrepBodyFaceEntry* entry = nullptr;
    for (const BrepBodyRecord& body : state.bodies)
        for (const BrepBodyFaceEntry& face : body.faces)
            if (face.documentFace == limit) {
                holder = &body;
                entry = &face;
            }
    if (holder == nullptr) refuseExtent("up_to_face_limit_missing");
    const BodyOrigin origin = bodyOrigin(state, holder->id, featureIndex);
    if (origin.status == BodyOriginStatus::consumed) refuseExtent("up_to_face_limit_consumed");
    if (origin.status != BodyOriginStatus::available) refuseExtent("up_to_face_limit_unavailable");
    const BodyFeature& producer = *asBodyFeature(origin.producer);
    const topology::Face* face = producer.brep->findFace(entry->brepFace);
    const geometry::AnalyticSurface* surface = face != nullptr ? producer.brep->findSurface(face->surface) : nullptr;
    const auto* plane = surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
    if (plane == nullptr) refuseExtent("up_to_face_limit_must_be_parallel_planar");
    const geometry::Transform3 placement = producer.placement * holder->placement;
    const geometry::Direction3 normal = placement.applyToDirection(plane->placement().axis());
    if (crossLength(normal, frame.axis()) > angularTolerance) refuseExtent("up_to_face_limit_must_be_parallel_planar");
    const geometry::Point3 origin3 = placement.applyToPoint(plane->placement().origin());
    return normalDot(frame.axis(), origin3.x() - frame.origin().x(), origin3.y() - frame.origin().y(),
                     origin3.z() - frame.origin().z());
}

namespace {

// One side's limit, the limit kept for it and that face's roots, as pointers
// into the parameters (to const members of const parameters).
template <class Parameters>
auto limitSlotsOf(Parameters& p, bool opposite) {
    return opposite ? std::tuple(&p.oppositeLimitFace, &p.chosenOppositeLimitFace, &p.oppositeLimitFaceKey)
                    : std::tuple(&p.limitFace, &p.chosenLimitFace, &p.limitFaceKey);
}

FaceKey faceRootsOf(const DocumentState& state, const FaceId& face) {
    FaceKey roots;
    for (const BrepBodyRecord& body : state.bodies)
        for (const BrepBodyFaceEntry& entry : body.faces)
            if (entry.documentFace == face) roots = entry.key;
    return roots;
}

}  // namespace

void captureLimitRoots(const DocumentState& state, ExtrusionParameters& parameters,
                       const ExtrusionParameters* previous) {
    for (const bool opposite : {false, true}) {
        const auto [limit, kept, roots] = limitSlotsOf(parameters, opposite);
        const bool used = opposite ? parameters.oppositeUpToFace() : parameters.primaryUpToFace();
        if (!used || !*limit) {
            kept->reset();
            *roots = FaceKey{};
            continue;
        }
        if (previous != nullptr) {
            const auto [earlierLimit, earlierKept, earlierRoots] = limitSlotsOf(*previous, opposite);
            if (*earlierLimit == *limit) {
                *kept = *earlierKept;
                *roots = *earlierRoots;
                continue;
            }
        }
        *kept = *limit;
        *roots = faceRootsOf(state, **limit);
    }
}

}  // namespace morvi::document
