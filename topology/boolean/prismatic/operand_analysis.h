#pragma once

// Turns the placed operands of the prismatic Boolean into prisms along one
// common axis: the axis and section frame are fixed from the first
// cylinder (or spline extrusion) of any operand, every face is classified as
// a cap perpendicular to the axis or a side parallel to it, and each
// operand's caps are traced into section arcs. Operands the engine cannot
// take are refused with "union_surface_unsupported" or
// "union_trim_unsupported", which hand the Boolean to the other engines.

#include <cstdint>
#include <optional>
#include <span>

#include "geometry/primitives/vector3.h"
#include "topology/boolean/prismatic/prismatic_body.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology {
struct Face;
struct SolidUnionOperand;
}  // namespace morvi::topology

namespace morvi::topology::prismatic {

class Engine;

// Sets the engine's axis, xDirection and yDirection from the sorted
// operands. Throws Error "union_operand" "Missing solid operand" and
// "union_surface_unsupported" "Curved Combine currently requires circular
// cylindrical sides".
void chooseAxis(Engine& engine, std::span<const SolidUnionOperand> operands);

// The placed direction along which a degree-1 (in v) spline surface is a
// straight extrusion of a spline, when it is one.
[[nodiscard]] std::optional<geometry::Vector3> extrusionDirection(const SolidUnionOperand& operand,
                                                                  const geometry::AnalyticSurface& surface);

struct CapDepth {
    double depth = 0.0;
    bool cap = false;
};

// Whether the face is a cap (a plane perpendicular to the axis, with its
// depth) or a side parallel to it; any other face is refused.
[[nodiscard]] CapDepth capDepth(const Engine& engine, const SolidUnionOperand& operand, const Face& face);

// The prism of one operand (index: its place in the sorted list), caps in
// ascending depth with their arcs.
[[nodiscard]] PrismaticBody analyseOperand(Engine& engine, const SolidUnionOperand& operand, std::uint64_t index);

}  // namespace morvi::topology::prismatic
