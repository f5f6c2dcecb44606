#pragma once

#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

// Origin (0, 0, 0), axis +Z, x direction +X: a new document's origin frame
// and a new sketch's plane.
[[nodiscard]] geometry::AxisPlacement3 worldFrame();

}  // namespace morvi::document
