#pragma once

// The plain, editable form of a (possibly rational) B-spline curve in model
// space that profiles, lofts, sweeps, fills and chains pass around before
// anything goes into a B-rep: evaluation, knot insertion, cutting, reversal,
// and the conversion into a builder's curve.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/point3.h"

namespace morvi::topology {

class BrepBuilder;

// Nothing checks that the knots fit the controls: callers build consistent
// records (n + 1 control points, n + p + 2 knots, one weight per control
// point or none).
struct SplineRecord {
    std::uint32_t degree = 0;
    std::vector<geometry::Point3> controlPoints;
    std::vector<double> weights;  // empty: non-rational
    std::vector<double> knots;    // expanded, non-decreasing

    friend bool operator==(const SplineRecord&, const SplineRecord&) = default;
};

struct SplineRecordSample {
    geometry::Point3 point;
    geometry::Vector3 derivative;
    geometry::Vector3 secondDerivative;
};

// At t clamped to the knot range. Throws "Geometry coordinates must be
// finite" and "Vector divisor must be finite and non-zero" (a NaN parameter
// or a vanishing weight sum).
[[nodiscard]] SplineRecordSample evaluateSplineRecord(const SplineRecord& record, double t);

// One more knot at x and one more control point, the shape unchanged (the
// record changes only once every new point is computed).
void insertSplineRecordKnot(SplineRecord& record, double x);

// The record cut to [a, b], a <= b, with clamped ends; a cut of no length
// (at an end knot too) is degree + 1 copies of the curve's point there.
// Throws "Spline record knots do not fit its control points" rather than
// read past the controls of an inconsistent record.
[[nodiscard]] SplineRecord splineRecordSegment(SplineRecord record, double a, double b);

// The same curve traversed backwards over the same knot range.
[[nodiscard]] SplineRecord reversedSplineRecord(SplineRecord record);

// A B-spline curve in the builder, rational when any weight differs from 1
// exactly; neither closed nor periodic.
[[nodiscard]] geometry::CurveId addSplineRecordCurve(BrepBuilder& builder, const SplineRecord& record);

// The distinct knot values (exact comparison) and their multiplicities.
[[nodiscard]] std::pair<std::vector<double>, std::vector<std::uint32_t>> splineKnotMultiplicities(
    const std::vector<double>& knots);

// The p + 1 non-zero basis functions of span i at u and their first and
// second derivatives (rows 0, 1, 2); a quotient by an exact zero counts 0.
[[nodiscard]] std::array<std::vector<double>, 3> splineBasisDerivatives(const SplineRecord& record, std::size_t span,
                                                                        double u);

// The arc length from a to b by the 8-point Gauss-Legendre rule in one piece
// (negative for b < a); callers split long ranges themselves.
[[nodiscard]] double curveLength(const SplineRecord& record, double a, double b);

// The unit vector, or the vector unchanged when its length is not positive.
[[nodiscard]] geometry::Vector3 normalizedOrUnchanged(const geometry::Vector3& vector);

// max(min(b / (5 max(a, 1e-300)), 4e-5), c / 4); c / 4 when the quotient is NaN.
[[nodiscard]] double relativeFitTolerance(double a, double b, double c) noexcept;

}  // namespace morvi::topology
