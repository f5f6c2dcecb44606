#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "document/sketch/sketch_references.h"
#include "geometry/primitives/parameter_point2.h"

// The part of a sketch feature that endpoint references and joined-endpoint
// groups work on: its entities, its relations and its groups.
namespace morvi::document {

struct SketchLineEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 start;
    geometry::ParameterPoint2 end;
    bool construction = false;
    friend bool operator==(const SketchLineEntity&, const SketchLineEntity&) = default;
};

struct SketchCircleEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 centre;
    double radius = 0.0;
    bool construction = false;
    friend bool operator==(const SketchCircleEntity&, const SketchCircleEntity&) = default;
};

struct SketchPointEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 position;
    bool construction = false;
    friend bool operator==(const SketchPointEntity&, const SketchPointEntity&) = default;
};

// Counter-clockwise from the start angle when the sweep is positive.
struct SketchArcEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;
    bool construction = false;
    friend bool operator==(const SketchArcEntity&, const SketchArcEntity&) = default;
};

// centre + majorRadius cos t X + minorRadius sin t Y over [start, end], with X
// the unit major direction and Y it turned a quarter counter-clockwise; a
// range of a whole turn or more is a full ellipse without ends.
struct SketchEllipseEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 centre;
    geometry::ParameterVector2 majorDirection;
    double majorRadius = 0.0;
    double minorRadius = 0.0;
    bool construction = false;
    double startParameter = 0.0;
    double endParameter = 0.0;
    friend bool operator==(const SketchEllipseEntity&, const SketchEllipseEntity&) = default;
};

// A non-rational spline over its expanded knot vector, used between its start
// and end parameters.
struct SketchSplineEntity {
    SketchEntityId id;
    std::vector<geometry::ParameterPoint2> controls;
    std::uint32_t degree = 3;
    std::vector<double> knots;
    bool construction = false;
    bool bezier = false;
    double startParameter = 0.0;
    double endParameter = 1.0;
    bool drivenByEquations = false;
    friend bool operator==(const SketchSplineEntity&, const SketchSplineEntity&) = default;
};

using SketchEntity = std::variant<SketchLineEntity, SketchCircleEntity, SketchPointEntity, SketchArcEntity,
                                  SketchEllipseEntity, SketchSplineEntity>;

enum class SketchConstraintKind : std::uint8_t { coincident = 1 };

// A relation between a point and a curve, the first relation record kind.
struct SketchSimpleRelation {
    SketchEndpointReference point;
    SketchConstraintKind kind = SketchConstraintKind::coincident;
    SketchEntityId curve;
    double curveParameter = 0.0;  // 0 at the curve's start, 1 at its end
    std::uint8_t legacyJoinedEnd = 0;  // 1 when the older form stored a joined end so
    friend bool operator==(const SketchSimpleRelation&, const SketchSimpleRelation&) = default;
};

// The second relation record kind: a relation over several entities. Endpoint
// references never look inside it.
struct SketchCompositeRelation {
    SketchConstraintKind kind = SketchConstraintKind::coincident;
    std::vector<SketchEntityId> entities;
    std::vector<double> values;
    friend bool operator==(const SketchCompositeRelation&, const SketchCompositeRelation&) = default;
};

using SketchRelation = std::variant<SketchSimpleRelation, SketchCompositeRelation>;

using JoinedEndpointGroup = std::vector<SketchEndpointReference>;  // kept sorted

struct SketchFeature {
    bool spatial = false;  // a 3-D sketch compares end positions within 1e-7
    std::vector<SketchEntity> entities;
    std::vector<SketchRelation> relations;
    std::vector<JoinedEndpointGroup> joinedEndpointGroups;
};

// The first group holding the reference (equal entity and end byte), or a
// group of the reference alone.
[[nodiscard]] JoinedEndpointGroup joinedEndpoints(const SketchFeature& sketch, const SketchEndpointReference& reference);

// Position of the start (end byte 1) or end (2) of the referenced entity; empty
// when the entity is missing, the byte is neither, or the entity has no such
// end (circles, points, full ellipses).
[[nodiscard]] std::optional<geometry::ParameterPoint2> sketchEndpointPosition(const SketchFeature& sketch,
                                                                            const SketchEndpointReference& reference);

// Joins two ends of different entities that lie at one position into one
// sorted group; false when they cannot be joined.
bool joinSketchEndpoints(SketchFeature& sketch, const SketchEndpointReference& a, const SketchEndpointReference& b);

// Turns the relations the older form used for joined ends into groups and
// drops relations that repeat an earlier one. The sketch is left unchanged
// when it throws "Invalid legacy joined endpoint".
void upgradeLegacyJoinedEndpoints(SketchFeature& sketch);

}  // namespace morvi::document
