#include "topology/trims/face_volume_quadrature.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"

namespace morvi::topology {

namespace {

// The spline's knots in the curve's own parameter: a trimmed spline runs
// its basis forward or mirrored within the trim.
std::vector<double> splineKnotValues(const geometry::AnalyticCurve& curve) {
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) return spline->knotValues();
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value()))
        return rational->base().knotValues();
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value())) {
        const auto* basis = std::get_if<geometry::BSplineCurve>(&trimmed->basis());
        if (basis == nullptr) return {};
        std::vector<double> knots = basis->knotValues();
        if (!trimmed->sameSense())
            for (double& knot : knots) knot = trimmed->trim().lower + trimmed->trim().upper - knot;
        return knots;
    }
    return {};
}

}  // namespace

std::vector<double> curveQuadratureBreaks(const geometry::AnalyticCurve& curve, double start, double end, int parts) {
    std::vector<double> breaks;
    const int count = std::max(parts, 1);
    for (int i = 0; i <= count; ++i) breaks.push_back(std::lerp(start, end, static_cast<double>(i) / count));
    const std::vector<double> knots = splineKnotValues(curve);
    if (knots.empty()) return breaks;
    const double lo = std::min(start, end);
    const double hi = std::max(start, end);
    const double margin = (hi - lo) * 1e-12;
    for (const double knot : knots)
        if (knot > lo + margin && knot < hi - margin) breaks.push_back(knot);
    if (start <= end)
        std::sort(breaks.begin(), breaks.end());
    else
        std::sort(breaks.begin(), breaks.end(), std::greater<>());
    // Equal cuts that land on a knot leave empty parts: they add nothing.
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    return breaks;
}

}  // namespace morvi::topology
