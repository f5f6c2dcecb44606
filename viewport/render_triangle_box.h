#pragma once
// The axis-aligned box of a scene triangle, as the hierarchy builders take it.

#include <algorithm>

#include "display/display_triangle_bvh.h"
#include "viewport/render_document_mesh.h"

namespace morvi::viewport {

[[nodiscard]] inline display::DisplayBvhBox renderTriangleBox(const RenderTriangle& triangle) noexcept {
    display::DisplayBvhBox box;
    for (const Vec3& p : triangle.positions) {
        const double coordinates[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            box.minimum[axis] = std::min(box.minimum[axis], coordinates[axis]);
            box.maximum[axis] = std::max(box.maximum[axis], coordinates[axis]);
        }
    }
    return box;
}

}  // namespace morvi::viewport
