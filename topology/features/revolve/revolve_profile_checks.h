#pragma once

// What the revolve asks of its profile pieces before it builds anything:
// which side of the axis they lie on, which consecutive circle pieces join,
// whether the profile is a stack of axis-parallel and axis-perpendicular
// lines, which pieces lie on the axis, and how the profile winds in the
// (radius, height) half-plane.

#include <vector>

#include "topology/features/revolve/revolve_piece.h"

namespace morvi::topology {

// The least and greatest signed distance from the axis over every control
// point of every piece (0 and 0 for no pieces).
struct RevolveAxisReach {
    double lowest = 0.0;
    double highest = 0.0;

    // Control points reach beyond the tolerance on both sides.
    [[nodiscard]] bool crosses(double tol) const noexcept { return lowest < -tol && highest > tol; }
    // +1 when the profile reaches beyond the tolerance on the positive side.
    [[nodiscard]] double side(double tol) const noexcept { return highest > tol ? 1.0 : -1.0; }
};

[[nodiscard]] RevolveAxisReach revolveAxisReach(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis);

// Consecutive pieces of one circle that turn the same way and meet become one
// piece, as long as the joined piece will lie on a sphere (centre on the
// axis) or a torus (centre and both ends clear of the axis on the profile's
// side `side`) and its sweep stays under a full turn; other pieces are kept
// apart, so that no joined piece ever needs a spline of its own. With
// `halfCircleApart`, pieces that would make an arc from the axis back to the
// axis about a centre on it stay apart. The joined piece's spline is the two
// splines end to end (knots continued, the joint at multiplicity 2).
[[nodiscard]] std::vector<RevolvePiece> joinCirclePieces(const std::vector<RevolvePiece>& pieces,
                                                         const RevolveSketchAxis& axis, double side, double tol,
                                                         bool halfCircleApart);

// Every piece is a line parallel or perpendicular to the axis.
[[nodiscard]] bool isRectilinearProfile(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis,
                                        double tol);

// Between every two neighbouring piece heights (merged within tol), the
// middle height lies strictly inside exactly two pieces' height ranges.
[[nodiscard]] bool isAxialStack(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis, double tol);

[[nodiscard]] bool isOnRevolveAxis(const geometry::ParameterPoint2& p, const RevolveSketchAxis& axis,
                                   double tol) noexcept;
// Every control point lies on the axis.
[[nodiscard]] bool isPieceOnRevolveAxis(const RevolvePiece& piece, const RevolveSketchAxis& axis, double tol);

// Twice the signed area of the closed profile polygon in the (radius,
// height) half-plane, with radius s (p - o).n: the polygon takes every
// piece's control points but its last when `controlPolygon`, else every
// piece's start.
[[nodiscard]] double revolveWinding(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis, double side,
                                    bool controlPolygon);

}  // namespace morvi::topology
