#pragma once

// A side of a non-planar fill as the single cubic the Coons patch needs: the
// side's pieces joined under one parameter proportional to arc length, then
// followed by cubic Hermite segments, bisected until they stay within a
// tenth of the linear tolerance and follow the side's direction.

#include <cstddef>
#include <vector>

#include "topology/features/spline_record.h"

namespace morvi::geometry {
struct GeometryTolerance;
}  // namespace morvi::geometry

namespace morvi::topology {

struct FillSideChain {
    std::vector<SplineRecord> pieces;
    // One more than the pieces, from exactly 0 to exactly 1; piece k covers
    // [breakpoints[k], breakpoints[k + 1]].
    std::vector<double> breakpoints;
};

// The pieces in the order of `indexes`, or reversed (order and each piece).
// Throws "fill_fit_failed: ..." for a side of no length, which has no
// parameter proportional to its length.
[[nodiscard]] FillSideChain fillSideChain(const std::vector<SplineRecord>& loop, const std::vector<std::size_t>& indexes,
                                          bool reversed);

// Gauss-Legendre over 16 equal spans of the knot range.
[[nodiscard]] double splineRecordLength(const SplineRecord& record);

// Point and derivative with respect to the chain parameter u, on piece k.
[[nodiscard]] SplineRecordSample fillSideChainSample(const FillSideChain& chain, std::size_t piece, double u);

// Degree 3, range [0, 1], joints at the pieces' breakpoints and interior
// knots and wherever bisection put them. Throws "fill_fit_failed: ..." and,
// when the evaluation on this thread is cancelled, "fill_cancelled: ...".
[[nodiscard]] SplineRecord fitFillSide(const FillSideChain& chain, const geometry::GeometryTolerance& tolerance);

}  // namespace morvi::topology
