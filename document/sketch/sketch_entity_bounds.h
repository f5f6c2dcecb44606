#pragma once

// The axis-aligned 2-D bounds of sketch entities in their plane.

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

struct SketchEntityBounds {
    bool empty = true;
    double minU = 0.0;
    double minV = 0.0;
    double maxU = 0.0;
    double maxV = 0.0;

    // Widens the bounds by the entity: a line by its ends, a circle by its
    // centre plus and minus the radius, an arc by its ends and the quadrant
    // points its sweep passes, ellipses and splines by 257 evenly spaced
    // samples over their range, a point by its position. Throws what
    // sampling a malformed spline throws.
    void add(const SketchEntity& entity);
    void add(double u, double v) noexcept;
};

}  // namespace morvi::document
