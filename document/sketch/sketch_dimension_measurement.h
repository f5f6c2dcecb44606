#pragma once

// What measuring a sketch dimension gives: its kind text ("angle" for
// angular dimensions), its value (a length, or degrees for an angle) and,
// for a dimension of a 3-D sketch, the plane it was measured in.

#include <optional>
#include <string>

#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

struct SketchDimensionMeasurement {
    std::string kind;
    double value = 0.0;
    std::optional<geometry::AxisPlacement3> measuringFrame;
};

}  // namespace morvi::document
