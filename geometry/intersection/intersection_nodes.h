#pragma once

// Crossing points of intersection branches that are known in closed form: a
// plane tangent to the inner equator of a ring torus, two cylinders of equal
// radius whose axes cross, and a ring torus with a cylinder of its tube's
// radius along its core circle. Each node gets a covered box and the charts
// of the four half-branches that leave it.

#include <functional>
#include <vector>

#include "geometry/intersection/intersection_node.h"

namespace morvi::geometry {

class AnalyticSurface;

// Appends the branch charts to `charts`; from kRevisionIntersectionNodes on.
// `cancel`, when given and true, ends the branch marches early.
std::vector<SurfaceIntersectionNode> seedIntersectionNodes(const AnalyticSurface& surface1,
                                                           const PatchRectangle& rectangle1,
                                                           const AnalyticSurface& surface2,
                                                           const PatchRectangle& rectangle2,
                                                           std::vector<SurfaceIntersectionChart>& charts,
                                                           const std::function<bool()>& cancel = {});

std::vector<SurfaceIntersectionNode> equalCylinderNodes(const AnalyticSurface& surface1,
                                                        const PatchRectangle& rectangle1,
                                                        const AnalyticSurface& surface2,
                                                        const PatchRectangle& rectangle2,
                                                        std::vector<SurfaceIntersectionChart>& charts,
                                                        const std::function<bool()>& cancel = {});

std::vector<SurfaceIntersectionNode> torusCylinderNodes(const AnalyticSurface& surface1,
                                                        const PatchRectangle& rectangle1,
                                                        const AnalyticSurface& surface2,
                                                        const PatchRectangle& rectangle2,
                                                        std::vector<SurfaceIntersectionChart>& charts,
                                                        const std::function<bool()>& cancel = {});

}  // namespace morvi::geometry
