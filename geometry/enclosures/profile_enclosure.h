#pragma once

// Enclosures of the profile p-curves of surfaces of revolution: radius and
// height with their parameter derivatives over a parameter interval.

#include "geometry/enclosures/patch_enclosure_types.h"

namespace morvi::geometry {

class ParameterBSplineCurve;
class ParameterRationalBSplineCurve;
class ParametricCurve;

// Over an interval inside one knot span of the curve.
ProfileEnclosure profileEnclosure(const ParameterBSplineCurve& curve, const PatchInterval& range);
ProfileEnclosure rationalProfileEnclosure(const ParameterRationalBSplineCurve& curve, const PatchInterval& range);

// Any profile kind. Spline profiles crossing interior knots are split there
// while the thread's knot-crossing mode is on, and refused otherwise.
ProfileEnclosure profileEnclosure(const ParametricCurve& profile, const PatchInterval& range);

}  // namespace morvi::geometry
