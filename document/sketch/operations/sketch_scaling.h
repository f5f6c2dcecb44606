#pragma once

// Scaling a whole sketch about a centre, so that a first length dimension
// can give an undimensioned sketch its real size while its shape stays.

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

class SketchFeature;

// Whether the sketch may be scaled as a whole: planar, nothing tied to fixed
// places or to model geometry other than the origin and its axes, and no
// equation-driven curve (whose formulas would refit it to its old size).
[[nodiscard]] bool sketchScalable(const SketchFeature& sketch);

// Every point p becomes c + f (p - c): entities, stored positions and
// parameters, pattern steps and centres, dimension labels and every length
// value. Throws "invalid_sketch_scale" for a factor that is not a positive
// finite number, "Parameter-space point must be finite" when a coordinate
// overflows (the sketch is then partly scaled: callers scale a copy).
void scaleSketch(SketchFeature& sketch, const geometry::ParameterPoint2& centre, double factor);

[[nodiscard]] SketchEntity scaleSketchEntity(const SketchEntity& entity, const geometry::ParameterPoint2& centre,
                                             double factor);

}  // namespace morvi::document
