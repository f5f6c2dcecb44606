#pragma once

// The one face that fills a closed fill loop: a plane when the loop is flat
// within the linear tolerance, else a bicubic Coons patch over its three or
// four sides (runs of pieces between corners), blended from the fitted
// sides. The face's normal turns with the loop.

#include <vector>

#include "topology/brep/brep_ids.h"
#include "topology/features/spline_record.h"

namespace morvi::geometry {
struct GeometryTolerance;
}  // namespace morvi::geometry

namespace morvi::topology {

class BrepBuilder;

// Adds vertices, curves, edges, the surface (and a Coons patch's p-curves),
// the loop, its bound and the face; the shell and body are the caller's.
// Throws "fill_loop_invalid: ...", "fill_too_many_sides: ...",
// "fill_brep_invalid: ..." (a patch over the builder's control limit), the
// side fit's failures and the builder's.
[[nodiscard]] FaceId addFillFace(BrepBuilder& builder, const std::vector<SplineRecord>& loop,
                                           const geometry::GeometryTolerance& tolerance);

// n points per piece, its start included and its end not.
[[nodiscard]] std::vector<geometry::Point3> sampleLoopPoints(const std::vector<SplineRecord>& loop, int n);

// The Greville abscissa of each control point of a cubic.
[[nodiscard]] std::vector<double> grevilleAbscissae(const SplineRecord& cubic);

// The interior knots each of two clamped cubics on one range lacks of the
// other's, with multiplicity.
[[nodiscard]] std::vector<double> missingKnots(const SplineRecord& from, const SplineRecord& into);

// Afterwards both have the same knot vector, their shapes unchanged.
void makeKnotsCompatible(SplineRecord& a, SplineRecord& b);

}  // namespace morvi::topology
