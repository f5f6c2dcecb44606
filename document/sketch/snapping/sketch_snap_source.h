#pragma once

// What a snapped sketch point points at, as the drawing tool, the agent's
// tools and the commands describe it, and the outside source from which the
// refresh services resolve geometry outside a sketch.

#include <cstdint>

#include "document/records/document_ids.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

struct SketchSnapSource {
    // A coincidence target kind: 1 sketch endpoint, 2 sketch curve, 3
    // document vertex, 4 document curve, 5 to 8 their projected forms, 9 the
    // coordinate origin, 10 to 12 its axes, 13 document face, 14 sketch
    // centre, 15 document curve centre, 16 document face axis.
    std::uint8_t kind = 0;
    EntityId source;         // the entity, vertex, edge or coordinate system snapped to
    double parameter = 0.0;  // an endpoint: 0 its start, anything else its end; a curve: the curve parameter
    geometry::ParameterPoint2 point{0.0, 0.0};  // the snapped position in the sketch plane

    friend bool operator==(const SketchSnapSource&, const SketchSnapSource&) = default;
};

// Geometry outside a sketch that a dimension or a snap names.
struct SketchOutsideSource {
    std::uint8_t kind = 0;  // a coincidence target kind
    EntityId entity;
    double parameter = 0.0;
    geometry::ParameterPoint2 point{0.0, 0.0};
    bool centre = false;  // the centre of the curve rather than the curve

    friend bool operator==(const SketchOutsideSource&, const SketchOutsideSource&) = default;
};

}  // namespace morvi::document
