#pragma once

// Certified bounds on how far a cubic or quintic fit of a piece of a
// certified intersection chart can stray from the true intersection curve,
// and from each surface's image of its fitted parameter curve.

#include <array>
#include <optional>

#include "geometry/enclosures/surface_taylor_model.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {

class AnalyticSurface;

// x orders 0 to 4, then y, then z.
using CurveTaylorEnclosure = std::array<PatchInterval, 15>;
// u1, v1, u2, v2, each orders 0 to 4.
using ParameterTaylorSet = std::array<PatchInterval, 20>;

using SpaceCubic = std::array<Point3, 4>;
using SpaceQuintic = std::array<Point3, 6>;
using ParameterCubic = std::array<ParameterPoint2, 4>;
using ParameterQuintic = std::array<ParameterPoint2, 6>;

// Orders 0 to 3 of a cubic Bernstein polynomial over τ ⊂ [0, 1], per unit of
// s = a + t·h; order 4 is [0, 0].
IntervalTaylorSeries cubicTaylor(const std::array<double, 4>& b, const PatchInterval& tau, const PatchInterval& h);
// Orders 0 to 4 of a quintic (the fifth is not produced).
IntervalTaylorSeries quinticTaylor(const std::array<double, 6>& b, const PatchInterval& tau, const PatchInterval& h);
CurveTaylorEnclosure quinticCurveTaylor(const SpaceQuintic& q, const PatchInterval& tau, const PatchInterval& h);

struct CubicScalarEnclosure {
    PatchInterval hull;
    PatchInterval derivativeHull;  // with respect to s
    PatchInterval value;           // over τ
};
CubicScalarEnclosure cubicScalarEnclosure(const std::array<double, 4>& b, const PatchInterval& h,
                                          const PatchInterval& tau);

CurveTaylorEnclosure surfaceAlongCubic(const AnalyticSurface& surface, const ParameterCubic& c,
                                       const PatchInterval& tau, const PatchInterval& h);
CurveTaylorEnclosure surfaceAlongQuintic(const AnalyticSurface& surface, const ParameterQuintic& c,
                                         const PatchInterval& tau, const PatchInterval& h);

// The intersection curve of the chart as a function of its graph parameter
// over [a, b]; only orders up to `order` (2 or 4) are enclosures.
CurveTaylorEnclosure graphTaylorEnclosure(const AnalyticSurface& s, const AnalyticSurface& t,
                                          const SurfaceIntersectionChart& chart, const PatchInterval& range,
                                          ParameterTaylorSet* parameters, int order);
CurveTaylorEnclosure graphPointTaylor(const AnalyticSurface& s, const AnalyticSurface& t,
                                      const SurfaceIntersectionChart& chart, double at);
void beginGraphTaylorMemo();
void endGraphTaylorMemo();
// Order-2 coefficients of x, y, z, u1, v1, u2, v2 at s.
std::array<PatchInterval, 7> graphSecondOrder(const AnalyticSurface& s, const AnalyticSurface& t,
                                              const SurfaceIntersectionChart& chart, double at);

double hermiteDeviationBound(const PatchInterval& h, const SpaceCubic& cubic, const CurveTaylorEnclosure& range,
                             const CurveTaylorEnclosure& start, const CurveTaylorEnclosure& end);
double quinticDeviationBound(const CurveTaylorEnclosure& referenceStart, const CurveTaylorEnclosure& referenceEnd,
                             const PatchInterval& h, const CurveTaylorEnclosure& referenceRange,
                             const CurveTaylorEnclosure& range, const CurveTaylorEnclosure& start,
                             const CurveTaylorEnclosure& end);
double endpointDeviationBound(const std::array<CubicScalarEnclosure, 3>& cubic, double halfLength,
                              const std::array<PatchInterval, 3>& point, const std::array<PatchInterval, 3>& velocity);

double hermiteErrorBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                         double a, double b, const SpaceCubic& cubic, const ParameterCubic& onS,
                         const ParameterCubic& onT);
double quinticErrorBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                         double a, double b, const SpaceQuintic& quintic, const ParameterQuintic& onS,
                         const ParameterQuintic& onT);
// The Hermite bound, or the mean value bound when that one breaks down.
double cubicErrorBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                       double a, double b, const SpaceCubic& cubic, const ParameterCubic& onS,
                       const ParameterCubic& onT);

// The mean value bound of a surface along a parameter cubic.
struct CubicBoundContext {
    PatchInterval h;
    PatchInterval tau;
    std::array<CubicScalarEnclosure, 3> space;
    double halfLength;
};
double surfaceCubicDeviationBound(const CubicBoundContext& context, const AnalyticSurface& surface,
                                  const ParameterCubic& cubic);

}  // namespace morvi::geometry
