#pragma once

// The planar arrangement the prismatic Boolean classifies: a cap face of a
// placed operand becomes section arcs (circles cut into pieces of at most a
// quarter turn, splines kept as spline pieces), and the arcs of all
// operands are cut at all their meetings into distinct fragments.

#include <cstdint>
#include <vector>

#include "topology/boolean/prismatic/prismatic_body.h"

namespace morvi::topology {
struct Face;
struct SolidUnionOperand;
}  // namespace morvi::topology

namespace morvi::topology::prismatic {

class Engine;

// The arcs of all bounds of the cap, bound by bound, edge use by edge use in
// loop order, piece by piece along each use; each remembers the operand's
// index and the side face its extrusion runs along. Throws Error
// "union_budget" "Circular trim subdivision limit exceeded" when a circle
// needs more than limits.maxCells pieces, and the refusals of
// sectionCurveView.
[[nodiscard]] std::vector<Arc> capArcs(Engine& engine, const SolidUnionOperand& operand, const Face& cap,
                                       std::uint64_t operandIndex);

// Joins pieces of one circle of one face back together in place (up to a
// whole circle); returns the number of arcs left.
std::size_t joinCirclePieces(Engine& engine, std::vector<Arc>& arcs);

// The arcs of all bodies cut at all their mutual meetings, each distinct
// piece once (the first found wins, with its operand, side face and
// direction); pieces shorter than the tolerance are dropped. Empties
// `engine.clearances`. Throws Error "union_budget" "Curved Boolean fragment
// budget exceeded" past limits.maxCells fragments.
[[nodiscard]] std::vector<Arc> fragments(Engine& engine, const std::vector<PrismaticBody>& bodies);

}  // namespace morvi::topology::prismatic
