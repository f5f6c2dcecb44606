#include "document/solids/rectilinear_revolve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_profile.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude_loops.h"
#include "geometry/ids/identifier_generator.h"
#include "geometry/primitives/transform3.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t kRectilinearCornersLow = 4;
constexpr std::size_t kRectilinearCornersHigh = 128;
constexpr std::uint64_t kRectilinearUnionOperandFloor = 32;

[[noreturn]] void refuseRectilinear(const char* text) { throw std::invalid_argument(text); }

// A corner of the profile in the axis frame: distance from the axis (signed,
// then snapped) and height along it.
struct RectilinearCorner {
    double radial = 0.0;
    double axial = 0.0;
};

struct RectilinearAxis {
    ParameterPoint2 origin{0.0, 0.0};
    ParameterPoint2 direction{1.0, 0.0};
};

// The last entity carrying the identity, as a linear search that keeps the
// last match would find it.
const SketchEntity* lastEntityWithId(const SketchFeature& sketch, const SketchEntityId& id) {
    for (auto it = sketch.entities.rbegin(); it != sketch.entities.rend(); ++it)
        if (sketchEntityId(*it) == id) return &*it;
    return nullptr;
}

double rectilinearAngle(const ExtrusionParameters& parameters, double angularTolerance) {
    const double degrees = parameters.revolve->angle;
    const double theta = degrees * (2.0 * std::numbers::pi) / 360.0;
    if (!std::isfinite(theta) || !(theta > angularTolerance) || degrees > 360.0)
        refuseRectilinear("revolve_angle_invalid: angle must be positive and at most 360 degrees");
    return theta;
}

RectilinearAxis rectilinearAxis(const SketchFeature& sketch, const RevolvePayload& revolve, double tol) {
    switch (revolve.axisKind) {
        case 1:
            return {ParameterPoint2(0.0, 0.0), ParameterPoint2(1.0, 0.0)};
        case 2:
            return {ParameterPoint2(0.0, 0.0), ParameterPoint2(0.0, 1.0)};
        case 3: {
            const SketchEntity* entity = lastEntityWithId(sketch, revolve.axisLine);
            const auto* line = entity != nullptr ? std::get_if<SketchLineEntity>(entity) : nullptr;
            if (line == nullptr)
                refuseRectilinear("revolve_axis_missing: required straight sketch reference is unavailable");
            const double vx = line->end.u - line->start.u;
            const double vy = line->end.v - line->start.v;
            const double length = std::hypot(vx, vy);
            if (!(length > tol)) refuseRectilinear("revolve_axis_invalid: zero-length reference");
            return {line->start, ParameterPoint2(vx / length, vy / length)};
        }
        default:
            refuseRectilinear("revolve_axis_required: explicitly select an axis");
    }
}

SketchProfileOptions rectilinearProfileOptions(double tol) {
    SketchProfileOptions options;
    options.topologyTolerance = tol;
    options.chordTolerance = 0.001;
    options.segmentLimit = 8192;
    options.workLimit = 4000000;
    options.chargeAllSegmentPairs = false;
    return options;
}

const ProfileRegion& rectilinearRegion(const SketchProfileResult& profile, const std::string& reference) {
    if (!profile.complete || !profile.diagnostics.empty())
        refuseRectilinear("revolve_profile_invalid: ambiguous profile analysis");
    const ProfileRegion* chosen = nullptr;
    for (const ProfileRegion& region : profile.regions)
        if (region.reference == reference) chosen = &region;
    if (chosen == nullptr || !chosen->holes.empty())
        refuseRectilinear("revolve_profile_unsupported: select one closed region without holes");
    return *chosen;
}

std::vector<RectilinearCorner> rectilinearCorners(const SketchFeature& sketch, const ProfileLoop& outer,
                                                  const RectilinearAxis& axis) {
    const double nx = axis.direction.v;
    const double ny = -axis.direction.u;
    std::vector<RectilinearCorner> corners;
    corners.reserve(outer.members.size());
    for (const SketchChainMember& member : outer.members) {
        const SketchEntity* entity = lastEntityWithId(sketch, member.entity);
        if (entity == nullptr || !std::holds_alternative<SketchLineEntity>(*entity))
            refuseRectilinear("revolve_profile_unsupported: rectilinear line profiles only");
        const ParameterPoint2 p = sketchEntityPoint(*entity, member.reversed ? member.last : member.first);
        const double du = p.u - axis.origin.u;
        const double dv = p.v - axis.origin.v;
        corners.push_back({du * nx + dv * ny, du * axis.direction.u + dv * axis.direction.v});
    }
    return corners;
}

// Puts every radius on the profile's side (positive) and snaps those within
// the tolerance of the axis onto it; returns the side s.
double snapToProfileSide(std::vector<RectilinearCorner>& corners, double tol) {
    double rmax = 0.0;
    double rmin = 0.0;
    for (const RectilinearCorner& c : corners) {
        rmax = std::max(rmax, c.radial);
        rmin = std::min(rmin, c.radial);
    }
    if (rmin < -tol && rmax > tol) refuseRectilinear("revolve_axis_crossing: profile crosses the axis");
    const double side = rmax > tol ? 1.0 : -1.0;
    for (RectilinearCorner& c : corners) {
        c.radial *= side;
        if (std::fabs(c.radial) <= tol) c.radial = 0.0;
    }
    return side;
}

void requireAxisAlignedEdges(const std::vector<RectilinearCorner>& corners, double tol) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const RectilinearCorner& a = corners[i];
        const RectilinearCorner& b = corners[(i + 1) % corners.size()];
        if (std::fabs(a.radial - b.radial) > tol && std::fabs(a.axial - b.axial) > tol)
            refuseRectilinear("revolve_profile_unsupported: edges must be parallel or perpendicular to axis");
    }
}

std::vector<double> rectilinearLevels(const std::vector<RectilinearCorner>& corners, double tol) {
    std::vector<double> values;
    values.reserve(corners.size());
    for (const RectilinearCorner& c : corners) values.push_back(c.axial);
    std::sort(values.begin(), values.end());
    std::vector<double> levels;
    for (double value : values)
        if (levels.empty() || value - levels.back() > tol) levels.push_back(value);
    if (levels.size() < 2) refuseRectilinear("revolve_profile_empty");
    return levels;
}

// The inner and outer radius of the band around height m: the radii of the
// edges running along the axis across m, exactly two of them.
std::pair<double, double> bandRadii(const std::vector<RectilinearCorner>& corners, double m, double tol) {
    std::vector<double> radii;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const RectilinearCorner& a = corners[i];
        const RectilinearCorner& b = corners[(i + 1) % corners.size()];
        if ((a.axial < m && m < b.axial) || (b.axial < m && m < a.axial)) radii.push_back(a.radial);
    }
    if (radii.size() != 2)
        refuseRectilinear("revolve_profile_unsupported: one radial interval per axial band required");
    std::sort(radii.begin(), radii.end());
    if (!(radii[1] - radii[0] > tol)) refuseRectilinear("revolve_profile_invalid: empty radial band");
    return {radii[0], radii[1]};
}

struct RectilinearModelFrame {
    Point3 origin;
    Vector3 axis;
    Vector3 radial;
};

// The band's section across the axis, at height `lo`: a disc or annulus for a
// full turn, a sector of one for a partial turn, in a frame whose x axis
// points from the axis into the profile.
SketchFeature bandSection(const SketchFeature& sketch, const RectilinearModelFrame& frame, double lo, double rIn,
                          double rOut, double theta, bool fullTurn, bool reverse, std::uint64_t bandNamespace) {
    SketchFeature section = sketch;
    section.entities.clear();
    section.constraints.clear();
    // The copied relations, joints and dimensions name entities that are gone.
    section.joinedEndpoints.clear();
    section.dimensions.clear();
    section.frame = geometry::AxisPlacement3(frame.origin + frame.axis * lo, geometry::Direction3(frame.axis),
                                             geometry::Direction3(frame.radial));
    geometry::IdentifierGenerator ids(bandNamespace, 1);
    const ParameterPoint2 centre(0.0, 0.0);
    if (fullTurn) {
        section.entities.push_back(SketchCircleEntity{ids.next<geometry::SketchEntityIdTag>(), centre, rOut, false});
        if (rIn > 0.0)
            section.entities.push_back(SketchCircleEntity{ids.next<geometry::SketchEntityIdTag>(), centre, rIn, false});
        return section;
    }
    const double a0 = reverse ? -theta : 0.0;
    const double a1 = reverse ? 0.0 : theta;
    section.entities.push_back(
        SketchArcEntity{ids.next<geometry::SketchEntityIdTag>(), centre, rOut, a0, theta, false});
    section.entities.push_back(SketchLineEntity{ids.next<geometry::SketchEntityIdTag>(),
                                                ParameterPoint2(rOut * std::cos(a1), rOut * std::sin(a1)),
                                                ParameterPoint2(rIn * std::cos(a1), rIn * std::sin(a1)), false});
    if (rIn > 0.0)
        section.entities.push_back(
            SketchArcEntity{ids.next<geometry::SketchEntityIdTag>(), centre, rIn, a1, -theta, false});
    section.entities.push_back(SketchLineEntity{ids.next<geometry::SketchEntityIdTag>(),
                                                ParameterPoint2(rIn * std::cos(a0), rIn * std::sin(a0)),
                                                ParameterPoint2(rOut * std::cos(a0), rOut * std::sin(a0)), false});
    return section;
}

std::vector<ExtrusionLoop> sectionLoops(const SketchFeature& section, double tol) {
    const SketchProfileResult profile = sketchProfile(section, rectilinearProfileOptions(tol));
    if (!profile.complete || profile.regions.size() != 1) refuseRectilinear("revolve_section_invalid");
    const ProfileRegion& region = profile.regions.front();
    std::vector<ExtrusionLoop> loops{{region.outer.members, true}};
    for (const ProfileLoop& hole : region.holes) loops.push_back({hole.members, true});
    return loops;
}

topology::BrepValidationPolicy rectilinearPolicy(const geometry::GeometryTolerance& tolerance) {
    topology::BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    return policy;
}

topology::SolidUnionCanonicalization rectilinearCanonicalization() {
    topology::SolidUnionCanonicalization c;
    c.mergeCoplanarFaces = true;
    c.mergeCollinearEdges = true;
    c.mergeCylindricalFaces = false;
    c.cylindricalOptions = {true, true, true, true};
    c.revisionInForce = true;
    c.revision = 1;
    return c;
}

// The finishing passes live in the Boolean's slot table; a pass that has not
// been built leaves the result as it is.
topology::SolidUnionResult finishRectilinearUnion(topology::SolidUnionResult result,
                                                  const topology::BrepValidationPolicy& policy,
                                                  const topology::SolidUnionLimits& limits,
                                                  const std::function<bool()>& cancel, bool mergeCollinearEdges) {
    const topology::BooleanEngines& engines = topology::booleanEngines();
    if (!result.settled()) return result;
    if (engines.consolidateCylindricalFaces)
        result = engines.consolidateCylindricalFaces(std::move(result), policy, limits, cancel,
                                                     {true, true, true, true}, true);
    if (mergeCollinearEdges && engines.consolidateCollinearEdgesBasic)
        result = engines.consolidateCollinearEdgesBasic(std::move(result), policy, limits, cancel);
    return result;
}

}  // namespace

std::shared_ptr<const topology::Brep> revolveRectilinearProfile(const SketchFeature& sketch,
                                                                const ExtrusionParameters& parameters,
                                                                const geometry::GeometryTolerance& tolerance,
                                                                std::uint64_t idNamespace, bool periodicFullTurn) {
    const double tol = tolerance.linear;
    if (!parameters.revolve || parameters.profile.feature != sketch.header.id ||
        parameters.profile.identifiers != sketch.identifiers || sketch.sketchKind != SketchKind::planar)
        refuseRectilinear("revolve_source_invalid: select a planar sketch");
    const RevolvePayload& revolve = *parameters.revolve;
    const double theta = rectilinearAngle(parameters, tolerance.angular);
    if (parameters.midPlane || parameters.extent != ExtrusionExtent::blind || parameters.limitFace)
        refuseRectilinear("revolve_extent_invalid: linear extent does not apply");
    const RectilinearAxis axis = rectilinearAxis(sketch, revolve, tol);

    const SketchProfileResult profile = sketchProfile(sketch, rectilinearProfileOptions(tol));
    const ProfileRegion& region = rectilinearRegion(profile, parameters.profileKey);
    std::vector<RectilinearCorner> corners = rectilinearCorners(sketch, region.outer, axis);
    if (corners.size() < kRectilinearCornersLow || corners.size() > kRectilinearCornersHigh)
        refuseRectilinear("revolve_profile_limit: 4 to 128 edges required");
    const double side = snapToProfileSide(corners, tol);
    requireAxisAlignedEdges(corners, tol);
    const std::vector<double> levels = rectilinearLevels(corners, tol);
    const std::size_t bands = levels.size() - 1;
    // Band k uses namespace N + k: refuse before a namespace wraps past 2^64
    // onto 0 or onto namespaces below N.
    if (idNamespace > std::numeric_limits<std::uint64_t>::max() - bands)
        refuseRectilinear("revolve_namespace_overflow");

    const geometry::AxisPlacement3& placement = sketch.frame;
    const geometry::Transform3 toModel =
        geometry::Transform3::fromAxes(placement.xDirection().vector(), placement.yDirection().vector(),
                                       placement.axis().vector(), placement.origin());
    const double nx = axis.direction.v;
    const double ny = -axis.direction.u;
    const RectilinearModelFrame frame{
        toModel.applyToPoint(Point3(axis.origin.u, axis.origin.v, 0.0)),
        toModel.applyToVector(Vector3(axis.direction.u, axis.direction.v, 0.0)),
        toModel.applyToVector(Vector3(side * nx, side * ny, 0.0)),
    };
    const bool fullTurn = revolve.angle == 360.0;
    const bool circleTopology = periodicFullTurn && fullTurn;

    std::vector<topology::SolidUnionOperand> operands;
    operands.reserve(bands);
    for (std::size_t k = 1; k <= bands; ++k) {
        if (evaluationCancelled()) refuseRectilinear("revolve_cancelled");
        const double lo = levels[k - 1];
        const double hi = levels[k];
        const auto [rIn, rOut] = bandRadii(corners, (lo + hi) / 2.0, tol);
        const std::uint64_t bandNamespace = idNamespace + k;
        const SketchFeature section =
            bandSection(sketch, frame, lo, rIn, rOut, theta, fullTurn, parameters.reversed, bandNamespace);
        const std::vector<ExtrusionLoop> loops = sectionLoops(section, tol);
        std::shared_ptr<const topology::Brep> band =
            extrudeLoops(section, loops, 0.0, hi - lo, tolerance, bandNamespace, circleTopology, false);
        topology::SolidUnionOperand operand;
        operand.identity = {idNamespace, k};
        operand.body = band->storage.bodies.front().id;
        operand.brep = std::move(band);
        operands.push_back(std::move(operand));
    }

    const topology::BrepValidationPolicy policy = rectilinearPolicy(tolerance);
    topology::SolidUnionLimits limits;
    // One operand per band: a limit below the band count would refuse a
    // shaft of more than 32 diameters.
    limits.maxOperands = std::max<std::uint64_t>(bands, kRectilinearUnionOperandFloor);
    const std::function<bool()> cancel = [] { return evaluationCancelled(); };
    topology::SolidUnionResult result =
        topology::evaluateSolidBoolean(topology::SolidBooleanOperation::unite, operands, idNamespace, policy, limits,
                                       cancel, rectilinearCanonicalization());
    result = finishRectilinearUnion(std::move(result), policy, limits, cancel, circleTopology);
    if (result.brep != nullptr && result.brep->storage.bodies.size() == 1) return result.brep;
    throw std::invalid_argument("revolve_result_invalid: " + result.code + ": " + result.message);
}

}  // namespace morvi::document
