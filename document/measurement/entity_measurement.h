#pragma once

// What one measured entity is: sizes, areas, volumes, centres, masses and
// positions, each exact or with its error bound.

#include <optional>
#include <string>

#include "document/measurement/measurement_reference.h"
#include "geometry/primitives/bounding_box3.h"

namespace morvi::document {
class DocumentState;
}

namespace morvi::measurement {

struct BodyMeasures {
    bool solid = false;
    double area = 0.0;
    std::optional<double> volume;
    std::optional<double> volumeBound;
    std::optional<geometry::Point3> centreOfGravity;
    std::optional<double> centreBound;
    std::string material;
    std::optional<double> density;  // kg/m3
    std::optional<double> mass;     // kg
    std::optional<double> massBound;
    std::string massUnavailable;  // empty when there is a mass
    geometry::BoundingBox3 bounds;
};

struct MeasuredLine {
    geometry::Point3 point{0, 0, 0};
    geometry::Vector3 direction{0, 0, 0};
};

struct EntityMeasurement {
    EntityReference entity;
    double chordTolerance = 0.0;
    std::optional<BodyMeasures> bodyMeasures;
    std::optional<double> area;
    std::optional<double> areaBound;
    std::optional<double> length;
    bool lengthExact = false;
    std::optional<double> radius;
    std::optional<geometry::Point3> centre;
    std::optional<MeasuredLine> axis;  // origin and direction
    std::optional<geometry::Point3> position;
    std::optional<geometry::Vector3> outwardNormal;
    std::optional<geometry::Point3> planePoint;
    std::optional<geometry::Point3> centroid;
    std::optional<MeasuredLine> line;
};

// The origin of the origin feature or of an active secondary system.
[[nodiscard]] std::optional<geometry::Point3> coordinateSystemOrigin(const document::DocumentState& state,
                                                                     const document::FeatureId& feature);
// A coordinate-system axis as a point and a unit direction.
[[nodiscard]] std::optional<MeasuredLine> axisLine(const document::DocumentState& state, const document::EntityId& axis);

}  // namespace morvi::measurement
