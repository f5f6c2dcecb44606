#pragma once

// Taylor-mode differentiation in interval arithmetic: given truncated Taylor
// series u(s) and v(s) with interval coefficients, the series of the surface
// point S(u(s), v(s)) to order 4, every coefficient enclosing the exact one.

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/interval/patch_interval.h"
#include "geometry/kernel/coded_failure.h"

namespace morvi::geometry {

class AnalyticSurface;
class WorkBudget;

// Coefficients of orders 0 to 4; order 0 is the base value.
using IntervalTaylorSeries = std::array<PatchInterval, 5>;

struct SurfaceTaylorModel {
    IntervalTaylorSeries x;
    IntervalTaylorSeries y;
    IntervalTaylorSeries z;
};

// Every failure of the model; `code` is one of "surface_taylor_invalid",
// "surface_taylor_budget", "surface_taylor_degree", "surface_taylor_knot",
// "surface_taylor_domain", "surface_taylor_denominator",
// "surface_taylor_numerical".
class SurfaceTaylorError : public CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

IntervalTaylorSeries constantSeries(double c);
IntervalTaylorSeries taylorSum(const IntervalTaylorSeries& a, const IntervalTaylorSeries& b);
IntervalTaylorSeries taylorDifference(const IntervalTaylorSeries& a, const IntervalTaylorSeries& b);
IntervalTaylorSeries taylorScale(const IntervalTaylorSeries& a, const PatchInterval& c);
// `work` counts the steps of one model evaluation; more than 4,000,000 fail
// with code "surface_taylor_budget".
IntervalTaylorSeries taylorProduct(const IntervalTaylorSeries& a, const IntervalTaylorSeries& b, WorkBudget& work);
IntervalTaylorSeries taylorQuotient(const IntervalTaylorSeries& n, const IntervalTaylorSeries& d, WorkBudget& work);
// cos θ(s) and sin θ(s).
std::array<IntervalTaylorSeries, 2> taylorCosSin(const IntervalTaylorSeries& theta);

// The knot span holding the base interval, or a SurfaceTaylorError.
std::size_t findTaylorSpan(const std::vector<double>& knots, std::uint32_t degree, std::size_t controlCount,
                           const PatchInterval& base);

SurfaceTaylorModel nativeSurfaceTaylorModel(const AnalyticSurface& surface, const IntervalTaylorSeries& u,
                                            const IntervalTaylorSeries& v);

// The same model as 15 intervals: x orders 0 to 4, then y, then z.
std::array<PatchInterval, 15> surfaceTaylorCoefficients(const AnalyticSurface& surface, const IntervalTaylorSeries& u,
                                                        const IntervalTaylorSeries& v);

}  // namespace morvi::geometry
