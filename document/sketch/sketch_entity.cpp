#include "document/sketch/sketch_entity.h"

#include <algorithm>
#include <cmath>

#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/splines/bspline_basis.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

std::optional<geometry::ParameterDomain> knotDomain(const SketchSplineEntity& spline) {
    const std::size_t n = spline.controls.size();
    if (spline.degree < 1 || n < static_cast<std::size_t>(spline.degree) + 1) return std::nullopt;
    const auto p = static_cast<std::size_t>(spline.degree);
    if (spline.knots.size() != n + p + 1) return std::nullopt;
    if (!std::all_of(spline.knots.begin(), spline.knots.end(), [](double k) { return std::isfinite(k); }) ||
        !std::is_sorted(spline.knots.begin(), spline.knots.end()))
        return std::nullopt;
    if (!(spline.knots[p] < spline.knots[n])) return std::nullopt;
    return geometry::ParameterDomain{spline.knots[p], spline.knots[n]};
}

// The basis of the span holding t clamped into the knot domain, or empty for
// a spline whose knots do not fit its controls or a non-finite t.
std::optional<std::pair<std::size_t, geometry::BasisValues>> splineBasis(const SketchSplineEntity& spline, double t) {
    const std::optional<geometry::ParameterDomain> domain = knotDomain(spline);
    if (!domain || !std::isfinite(t)) return std::nullopt;
    t = std::clamp(t, domain->lower, domain->upper);
    const auto p = static_cast<std::uint32_t>(spline.degree);
    const std::size_t span = geometry::findKnotSpan(spline.knots, p, spline.controls.size(), domain->upper, t);
    return std::make_pair(span, geometry::bsplineBasisFunctions(span, p, spline.knots, t));
}

struct PointAt {
    double t;

    ParameterPoint2 operator()(const SketchLineEntity& line) const {
        return ParameterPoint2(line.start.u + t * (line.end.u - line.start.u),
                               line.start.v + t * (line.end.v - line.start.v));
    }
    ParameterPoint2 operator()(const SketchCircleEntity& circle) const {
        return ParameterPoint2(circle.centre.u + circle.radius * std::cos(t),
                               circle.centre.v + circle.radius * std::sin(t));
    }
    ParameterPoint2 operator()(const SketchPointEntity& point) const { return point.position; }
    ParameterPoint2 operator()(const SketchArcEntity& arc) const {
        return ParameterPoint2(arc.centre.u + arc.radius * std::cos(t), arc.centre.v + arc.radius * std::sin(t));
    }
    ParameterPoint2 operator()(const SketchEllipseEntity& ellipse) const {
        const double length = std::hypot(ellipse.majorDirection.u, ellipse.majorDirection.v);
        const double xu = ellipse.majorDirection.u / length;
        const double xv = ellipse.majorDirection.v / length;
        const double a = ellipse.majorRadius * std::cos(t);
        const double b = ellipse.minorRadius * std::sin(t);
        return ParameterPoint2(ellipse.centre.u + a * xu - b * xv, ellipse.centre.v + a * xv + b * xu);
    }
    ParameterPoint2 operator()(const SketchSplineEntity& spline) const {
        const auto basis = splineBasis(spline, t);
        if (!basis) geometry::detail::throwInvalidArgument("Sketch spline is not well formed");
        const auto& [span, values] = *basis;
        const auto p = static_cast<std::size_t>(spline.degree);
        double u = 0.0;
        double v = 0.0;
        for (std::size_t i = 0; i <= p; ++i) {
            u += values[i] * spline.controls[span - p + i].u;
            v += values[i] * spline.controls[span - p + i].v;
        }
        return ParameterPoint2(u, v);
    }
};

}  // namespace

SketchEntityId sketchEntityId(const SketchEntity& entity) {
    return std::visit([](const auto& alternative) { return alternative.id; }, entity);
}

bool isFullEllipse(const SketchEllipseEntity& ellipse) noexcept {
    return std::fabs(ellipse.endParameter - ellipse.startParameter) >= 6.283185307178586;
}

SketchParameterRange sketchEntityDomain(const SketchEntity& entity) {
    switch (entity.index()) {
        case 1:
            return {0.0, geometry::twoPi};
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(entity);
            return {arc.startAngle, arc.startAngle + arc.sweep};
        }
        case 4: {
            const auto& ellipse = std::get<SketchEllipseEntity>(entity);
            return {ellipse.startParameter, ellipse.endParameter};
        }
        case 5: {
            const auto& spline = std::get<SketchSplineEntity>(entity);
            return {spline.startParameter, spline.endParameter};
        }
        default:
            (void)sketchEntityId(entity);
            return {0.0, 1.0};
    }
}

geometry::ParameterPoint2 sketchEntityPoint(const SketchEntity& entity, double t) {
    if (!std::isfinite(t)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return std::visit(PointAt{t}, entity);
}

std::optional<geometry::ParameterPoint2> sketchEntityEndPosition(const SketchEntity& entity, std::uint8_t end) {
    if (end != 1 && end != 2) return std::nullopt;
    const bool atStart = end == 1;
    switch (entity.index()) {
        case 0: {
            const auto& line = std::get<SketchLineEntity>(entity);
            return atStart ? line.start : line.end;
        }
        case 1:
            if (!atStart) return std::nullopt;
            return std::get<SketchCircleEntity>(entity).centre;
        case 2:
            if (!atStart) return std::nullopt;
            return std::get<SketchPointEntity>(entity).position;
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(entity);
            return PointAt{atStart ? arc.startAngle : arc.startAngle + arc.sweep}(arc);
        }
        case 4: {
            const auto& ellipse = std::get<SketchEllipseEntity>(entity);
            if (isFullEllipse(ellipse)) {
                if (!atStart) return std::nullopt;
                return ellipse.centre;
            }
            return sketchEntityPoint(entity, atStart ? ellipse.startParameter : ellipse.endParameter);
        }
        case 5: {
            const auto& spline = std::get<SketchSplineEntity>(entity);
            if (spline.controls.empty() || !knotDomain(spline)) return std::nullopt;
            return PointAt{atStart ? spline.startParameter : spline.endParameter}(spline);
        }
        default:
            (void)sketchEntityId(entity);
            return std::nullopt;
    }
}

std::optional<double> splineScalarAt(const SketchSplineEntity& spline, const std::vector<double>& values, double t) {
    if (values.empty()) return 0.0;
    if (values.size() != spline.controls.size()) return std::nullopt;
    const auto basis = splineBasis(spline, t);
    if (!basis) return std::nullopt;
    const auto& [span, weights] = *basis;
    const auto p = static_cast<std::size_t>(spline.degree);
    double value = 0.0;
    for (std::size_t i = 0; i <= p; ++i) value += weights[i] * values[span - p + i];
    return value;
}

}  // namespace morvi::document
