#pragma once

// The axis-aligned 2-D bounds of sketch entities in their plane.

#include <vector>

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

struct SketchBounds2 {
    double minU = 0.0;
    double minV = 0.0;
    double maxU = 0.0;
    double maxV = 0.0;
    bool empty = true;

    // Sets both corners when the box is empty, else widens it.
    void extend(double u, double v) noexcept;
    // Widens the box by the entity: a line by its ends, a circle by its
    // centre plus and minus the radius, an arc by its ends and the quadrant
    // points its sweep passes, ellipses and splines by 257 evenly spaced
    // samples over their range, a point by its position. Throws what
    // sampling a malformed spline throws.
    void add(const SketchEntity& entity);

    friend bool operator==(const SketchBounds2&, const SketchBounds2&) = default;
};

// The box of the entities.
[[nodiscard]] SketchBounds2 sketchEntityBounds(const std::vector<SketchEntity>& entities);

}  // namespace morvi::document
