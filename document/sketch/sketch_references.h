#pragma once

// How a sketch names its own points and parts: endpoint references (which
// joined-endpoint groups and coincidences hold) and selection references
// (which relations, dimensions and selections hold).

#include <compare>
#include <cstdint>
#include <optional>
#include <utility>

#include "document/records/document_ids.h"

namespace morvi::document {

// One end of a sketch entity: end byte 1 its start, 2 its end. For a circle,
// a full ellipse and a point, end 1 is the centre or the point and end 2 has
// no position.
struct SketchEndpointReference {
    SketchEntityId entity;
    std::uint8_t end = 0;

    friend bool operator==(const SketchEndpointReference&, const SketchEndpointReference&) = default;
    // By entity identity (namespace, then value, unsigned), then end byte.
    friend std::strong_ordering operator<=>(const SketchEndpointReference& a, const SketchEndpointReference& b) {
        if (auto order = a.entity <=> b.entity; order != 0) return order;
        return a.end <=> b.end;
    }
};

// The part of a selection reference that names something outside the
// sketch: a reference kind (a coincidence target kind), the entity, the curve
// parameter where it was picked, and its resolved geometry in the sketch
// plane: the point (u, v), or with a second point the straight line from the
// first to the second.
struct ExternalSketchReference {
    std::uint8_t kind = 0;
    EntityId entity;
    double parameter = 0.0;
    double u = 0.0;
    double v = 0.0;
    std::optional<std::pair<double, double>> secondPoint;

    friend bool operator==(const ExternalSketchReference&, const ExternalSketchReference&) = default;
};

enum class SketchReferencePart : std::uint32_t { whole = 0, start = 1, end = 2, controlPoint = 3, centre = 4 };

struct SketchSelectionReference {
    SketchEntityId entity;
    SketchReferencePart part = SketchReferencePart::whole;
    std::uint32_t controlIndex = 0;
    std::optional<ExternalSketchReference> external;  // present for an external reference

    friend bool operator==(const SketchSelectionReference&, const SketchSelectionReference&) = default;
};

}  // namespace morvi::document
