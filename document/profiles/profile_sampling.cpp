#include "document/profiles/profile_sampling.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/primitives/geometry_error.h"

namespace morvi::document {

namespace {

constexpr int kProfileSamplingMaximumDepth = 16;

// One derivative of a spline in hodograph form: the control points
// p (P[k+1] - P[k]) / (U[k+p+1] - U[k+1]) over the knots without their ends.
struct HodographPolygon {
    std::vector<double> u;
    std::vector<double> v;
    std::vector<double> knots;
    std::size_t degree = 0;
};

HodographPolygon hodographOf(const HodographPolygon& curve) {
    HodographPolygon derived;
    const std::size_t p = curve.degree;
    const std::size_t n = curve.u.size();
    derived.degree = p - 1;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double span = curve.knots[k + p + 1] - curve.knots[k + 1];
        double du = 0.0;
        double dv = 0.0;
        if (span > 0.0) {
            du = static_cast<double>(p) * (curve.u[k + 1] - curve.u[k]) / span;
            dv = static_cast<double>(p) * (curve.v[k + 1] - curve.v[k]) / span;
        }
        if (!std::isfinite(du) || !std::isfinite(dv))
            geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
        derived.u.push_back(du);
        derived.v.push_back(dv);
    }
    if (curve.knots.size() >= 2) derived.knots.assign(curve.knots.begin() + 1, curve.knots.end() - 1);
    return derived;
}

}  // namespace

double splineSecondDerivativeBound(const SketchSplineEntity& spline) {
    if (spline.degree < 1) return 0.0;
    HodographPolygon curve;
    curve.degree = static_cast<std::size_t>(spline.degree);
    for (const geometry::ParameterPoint2& control : spline.controls) {
        curve.u.push_back(control.u);
        curve.v.push_back(control.v);
    }
    curve.knots = spline.knots;
    // The knot vector must carry degree + 1 more values than the controls for
    // the hodograph indexes to stay inside it.
    if (curve.knots.size() != curve.u.size() + curve.degree + 1)
        geometry::detail::throwInvalidArgument("Sketch spline is not well formed");
    for (int order = 0; order < 2; ++order) {
        if (curve.degree == 0) return 0.0;
        curve = hodographOf(curve);
    }
    double bound = 0.0;
    for (std::size_t k = 0; k < curve.u.size(); ++k) bound = std::max(bound, std::hypot(curve.u[k], curve.v[k]));
    return bound;
}

double curveSecondDerivativeBound(const SketchEntity& entity) {
    switch (entity.index()) {
        case 1:
            return std::get<SketchCircleEntity>(entity).radius;
        case 3:
            return std::get<SketchArcEntity>(entity).radius;
        case 4:
            return std::get<SketchEllipseEntity>(entity).majorRadius;
        case 5:
            return splineSecondDerivativeBound(std::get<SketchSplineEntity>(entity));
        default:
            return 0.0;
    }
}

bool sampleProfileCurve(const SketchEntity& entity, double a, double b, const geometry::ParameterPoint2& pa,
                        const geometry::ParameterPoint2& pb, double chordBound, double secondDerivativeBound, int depth,
                        std::vector<geometry::ParameterPoint2>& polyline, std::uint64_t pointBudget) {
    const double step = b - a;
    if (chordBound >= secondDerivativeBound * step * step * 0.125) {
        if (polyline.size() >= pointBudget) return false;
        polyline.push_back(pb);
        return true;
    }
    if (depth >= kProfileSamplingMaximumDepth) return false;
    const double middle = std::midpoint(a, b);
    const geometry::ParameterPoint2 pm = sketchEntityPoint(entity, middle);
    return sampleProfileCurve(entity, a, middle, pa, pm, chordBound, secondDerivativeBound, depth + 1, polyline,
                              pointBudget) &&
           sampleProfileCurve(entity, middle, b, pm, pb, chordBound, secondDerivativeBound, depth + 1, polyline,
                              pointBudget);
}

}  // namespace morvi::document
