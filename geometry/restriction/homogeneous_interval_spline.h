#pragma once

// Spline restriction by knot insertion on homogeneous control points held as
// outward-rounded intervals, so that the collapse back to ordinary control
// points can state how far the new curve may stray from the old one.

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/interval/patch_interval.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

class BSplineCurve;
class RationalBSplineCurve;
class ParameterBSplineCurve;
class ParameterRationalBSplineCurve;

// Largest degree and control count a restriction takes on.
inline constexpr std::uint32_t maximumRestrictionDegree = 32;
inline constexpr std::size_t maximumRestrictionControls = 100000;

// (w·X, w·Y, w·Z, w); p-curves keep z at [0, 0].
struct HomogeneousIntervalPoint {
    PatchInterval x;
    PatchInterval y;
    PatchInterval z;
    PatchInterval w;
};

struct HomogeneousIntervalSpline {
    std::uint32_t degree = 0;
    std::vector<HomogeneousIntervalPoint> controls;
    // Expanded and non-decreasing: controls + degree + 1 entries.
    std::vector<double> knots;
};

struct ResolvedRestrictedSpline {
    // Three coordinates each; the third is 0 for p-curves.
    std::vector<std::array<double, 3>> points;
    // Only for rational splines.
    std::vector<double> weights;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
    double positionalError = 0.0;
};

// std::length_error "Native restriction control or degree budget exceeded"
// past 32 degrees or 100 000 controls.
void requireRestrictionLimits(std::uint32_t degree, std::size_t controls);

HomogeneousIntervalSpline toHomogeneousIntervalSpline(const BSplineCurve& spline);
HomogeneousIntervalSpline toHomogeneousIntervalSpline(const RationalBSplineCurve& spline);
HomogeneousIntervalSpline toHomogeneousIntervalSpline(const ParameterBSplineCurve& spline);
HomogeneousIntervalSpline toHomogeneousIntervalSpline(const ParameterRationalBSplineCurve& spline);

// Boehm insertion of one knot; a no-op once the value's multiplicity reached
// the degree.
void insertRestrictionKnot(HomogeneousIntervalSpline& spline, double knot);

// The clamped piece over [range.lower, range.upper]; the workspace is consumed.
HomogeneousIntervalSpline restrictHomogeneousSpline(HomogeneousIntervalSpline&& spline, ParameterDomain range);

// Collapse to ordinary control points with a conservative positional bound;
// dimensions is 3 for model-space curves and 2 for p-curves.
ResolvedRestrictedSpline resolveRestrictedSpline(const HomogeneousIntervalSpline& spline, bool rational,
                                                 unsigned dimensions);

}  // namespace morvi::geometry
