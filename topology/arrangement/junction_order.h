#pragma once

// Counter-clockwise order of the half-edges leaving one junction of a face
// arrangement, with a look just beyond the junction for half-edges that
// leave along the same tangent.

#include <optional>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "topology/arrangement/face_arrangement_work.h"

namespace morvi::topology {

// Unit tangent along the traversal; "Singular junction tangent" otherwise.
[[nodiscard]] geometry::ParameterVector2 halfEdgeTangent(const ArrangementWork& work, const ArrangementHalfEdge& h);

[[nodiscard]] bool tangentsCoincide(const geometry::ParameterVector2& p, const geometry::ParameterVector2& q) noexcept;

// The vector from the start point to the point of the half-edge at distance
// s from it, or none when the half-edge never gets that far.
[[nodiscard]] std::optional<geometry::ParameterVector2> halfEdgeChord(const ArrangementWork& work,
                                                                      const ArrangementHalfEdge& h, double s);

// Positive when y turns counter-clockwise from x just beyond the junction,
// negative when clockwise, 0 when undecided.
[[nodiscard]] double halfEdgeSeparation(const ArrangementWork& work, const ArrangementHalfEdge& x,
                                        const ArrangementHalfEdge& y);

// Reorders `outgoing` (half-edge numbers in creation order) into junction
// order under the thread's geometry revision, or raises the junction failure.
void orderJunction(const ArrangementWork& work, std::vector<std::size_t>& outgoing);

}  // namespace morvi::topology
