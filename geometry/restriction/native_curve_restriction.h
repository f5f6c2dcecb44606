#pragma once

// Pieces of model-space curves and p-curves over a parameter sub-range, kept
// in the parameterisation of the input: the piece at t is the input at t, up
// to the stated positional error (0 wherever the narrowing is exact).

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"

namespace morvi::geometry {

struct RestrictedNativeCurve {
    AnalyticCurve curve;
    // Model length units; 0 for the kinds narrowed exactly.
    double positionalError = 0.0;
};

struct RestrictedParametricCurve {
    ParametricCurve curve;
    // Parameter units; 0 for lines, circles and ellipses.
    double positionalError = 0.0;
};

// The piece over `range` under identity `id`. Throws std::invalid_argument,
// std::length_error or std::runtime_error; nothing is returned partially.
RestrictedNativeCurve restrictNativeCurve(const AnalyticCurve& curve, ParameterDomain range, CurveId id);
RestrictedParametricCurve restrictNativeCurve(const ParametricCurve& curve, ParameterDomain range);

// A same-sense trimmed curve narrows its trim; a reversed trimmed line becomes
// a straight line running the other way; other reversed bases are refused.
RestrictedNativeCurve restrictTrimmedCurve(const TrimmedCurve& curve, ParameterDomain range, CurveId id);

}  // namespace morvi::geometry
