#pragma once

// The relations of a sketch: coincidences of an endpoint with a curve, and
// geometric relations between one to three members.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

// What a coincidence holds its endpoint on; kind 1 is a curve of the same
// sketch, at a curve parameter (0 its start, 1 its end).
struct SketchCoincidenceTarget {
    std::uint8_t kind = 1;
    EntityId entity;
    double parameter = 0.0;

    friend bool operator==(const SketchCoincidenceTarget&, const SketchCoincidenceTarget&) = default;
};

struct SketchCoincidence {
    SketchConstraintId id;
    SketchEndpointReference subject;
    SketchCoincidenceTarget target;
    double junctionU = 0.0;  // the stored junction point
    double junctionV = 0.0;
    std::uint8_t authorship = 2;  // 1 automatic chain junction, 2 made by the user

    friend bool operator==(const SketchCoincidence&, const SketchCoincidence&) = default;
};

enum class SketchConstraintKind : std::uint8_t {
    join = 0,
    coincident = 1,
    normal = 2,
    tangent = 3,
    concentric = 4,
    parallel = 5,
    symmetric = 6,
    horizontal = 7,
    vertical = 8,
    fixed = 9,
    collinear = 10,
    equal = 11,
    midpoint = 12,
    pierce = 13,
    onSurface = 14,
};

// The surface of an on-surface relation.
struct RelationSurface {
    std::uint8_t kind = 1;           // 2 cylinder, 3 cone, 4 sphere, 5 torus, any other a plane
    std::array<double, 12> frame{};  // origin, axis, x direction, y direction
    double radius = 0.0;
    double minorRadius = 0.0;
    double halfAngle = 0.0;  // radians

    // Positive outside (above a plane, off a cylinder's or sphere's or
    // torus's tube, away from a cone's axis). Defined with the relation
    // surface's queries.
    [[nodiscard]] double signedDistance(const geometry::Point3& p) const;

    friend bool operator==(const RelationSurface&, const RelationSurface&) = default;
};

// Where a snapped point of a 3-D sketch lies.
struct SketchSnapTarget {
    std::uint8_t kind = 0;
    EntityId entity;
    double value = 0.0;  // selects the end (0 start, else end) or gives the parameter
    double x = 0.0;      // the snap point
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const SketchSnapTarget&, const SketchSnapTarget&) = default;
};

struct SketchConstraint {
    SketchConstraintId id;
    SketchConstraintKind kind = SketchConstraintKind::coincident;
    std::vector<SketchSelectionReference> members;
    bool internal = false;
    double parameter = 0.0;
    std::optional<geometry::AxisPlacement3> frame;
    std::optional<SketchSnapTarget> snap;
    std::vector<geometry::Point3> anchors;
    std::optional<RelationSurface> surface;

    friend bool operator==(const SketchConstraint&, const SketchConstraint&) = default;
};

// Alternative 0 a coincidence, 1 a geometric relation.
using SketchConstraintEntry = std::variant<SketchCoincidence, SketchConstraint>;

// Throws the standard bad-variant-access for an entry that holds nothing.
[[nodiscard]] SketchConstraintId sketchConstraintId(const SketchConstraintEntry& entry);

}  // namespace morvi::document
