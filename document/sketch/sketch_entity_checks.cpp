#include "document/sketch/sketch_entity_checks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

bool finitePoint(const geometry::ParameterPoint2& p) { return std::isfinite(p.u) && std::isfinite(p.v); }

void checkCircular(const geometry::ParameterPoint2& centre, double radius, double tolerance) {
    if (!finitePoint(centre) || !std::isfinite(radius) || !(radius > tolerance))
        refuseSketchGeometry("a circle or arc radius would not exceed the modelling tolerance");
}

void checkSpline(const SketchSplineEntity& spline, double tolerance) {
    const std::size_t n = spline.controls.size();
    if (spline.drivenByEquations) {
        if (n < 4 || n > 16387 || spline.degree != 3 || spline.bezier || spline.startParameter != 0.0 ||
            spline.endParameter != 1.0)
            refuseSketchGeometry("an equation driven curve needs 4 to 16387 controls over its whole range");
    } else if (n < 2 || n > 256 || spline.degree != static_cast<std::int32_t>(std::min<std::size_t>(n - 1, 3))) {
        refuseSketchGeometry("a spline needs 2 to 256 controls");
    }
    if (spline.bezier && n != 4) refuseSketchGeometry("a Bezier needs exactly 4 controls");
    if (spline.knots != clampedUniformKnots(n, static_cast<std::size_t>(spline.degree)))
        refuseSketchGeometry("a spline's knots are not its clamped uniform knots");
    if (!std::isfinite(spline.startParameter) || !std::isfinite(spline.endParameter) ||
        !(0.0 <= spline.startParameter && spline.startParameter < spline.endParameter && spline.endParameter <= 1.0))
        refuseSketchGeometry("a spline's parameter range is not within 0 to 1");
    for (std::size_t i = 0; i < n; ++i) {
        if (!finitePoint(spline.controls[i]) ||
            (!spline.drivenByEquations && i > 0 &&
             !(geometry::distance2d(spline.controls[i], spline.controls[i - 1]) > tolerance)))
            refuseSketchGeometry("two consecutive spline controls are closer than the modelling tolerance");
    }
}

void checkKind(const SketchEntity& entity, double tolerance) {
    switch (entity.index()) {
        case 0: {
            const auto& line = std::get<SketchLineEntity>(entity);
            if (!finitePoint(line.start) || !finitePoint(line.end) ||
                !(geometry::distance2d(line.start, line.end) > tolerance))
                refuseSketchGeometry("a line would be shorter than the modelling tolerance");
            return;
        }
        case 1: {
            const auto& circle = std::get<SketchCircleEntity>(entity);
            checkCircular(circle.centre, circle.radius, tolerance);
            return;
        }
        case 2:
            if (!finitePoint(std::get<SketchPointEntity>(entity).position))
                refuseSketchGeometry("a point is not finite");
            return;
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(entity);
            checkCircular(arc.centre, arc.radius, tolerance);
            const double sweep = std::fabs(arc.sweep);
            if (!std::isfinite(arc.startAngle) || !std::isfinite(arc.sweep) ||
                !(sweep > 1e-12 && sweep < geometry::twoPi) || !(sweep * arc.radius > tolerance))
                refuseSketchGeometry("an arc would be empty, a whole turn or shorter than the modelling tolerance");
            return;
        }
        case 4: {
            const auto& ellipse = std::get<SketchEllipseEntity>(entity);
            const double directionLength = std::hypot(ellipse.majorDirection.u, ellipse.majorDirection.v);
            if (!finitePoint(ellipse.centre) || !std::isfinite(directionLength) ||
                !(std::fabs(directionLength - 1.0) < 1e-10) || !std::isfinite(ellipse.majorRadius) ||
                !std::isfinite(ellipse.minorRadius) || !(ellipse.minorRadius > tolerance) ||
                !(ellipse.majorRadius >= ellipse.minorRadius))
                refuseSketchGeometry(
                    "an ellipse needs a minor radius above the modelling tolerance and no larger than its major "
                    "radius");
            const double span = std::fabs(ellipse.endParameter - ellipse.startParameter);
            if (!std::isfinite(ellipse.startParameter) || !std::isfinite(ellipse.endParameter) ||
                !(span > 1e-12 && span <= 6.283185307180586) || !(span * ellipse.minorRadius > tolerance))
                refuseSketchGeometry(
                    "an elliptical arc would be empty, more than a turn or shorter than the modelling tolerance");
            return;
        }
        case 5:
            checkSpline(std::get<SketchSplineEntity>(entity), tolerance);
            return;
        default:
            (void)sketchEntityId(entity);
    }
}

}  // namespace

void refuseSketchGeometry(const std::string& reason) {
    throw std::invalid_argument("invalid_sketch_geometry: " + reason);
}

void validateSketchEntity(const SketchEntity& entity, double tolerance) {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0))
        refuseSketchGeometry("the modelling tolerance is not positive");
    checkKind(entity, tolerance);
    const SketchParameterRange range = sketchEntityDomain(entity);
    for (int i = 0; i <= 16; ++i) {
        const double t = range.start + (range.end - range.start) * i * 0.0625;
        if (!std::isfinite(t)) refuseSketchGeometry("a curve parameter is not finite");
        (void)sketchEntityPoint(entity, t);
    }
    const auto* spline = std::get_if<SketchSplineEntity>(&entity);
    if (spline == nullptr || spline->drivenByEquations) return;
    double length = 0.0;
    geometry::ParameterPoint2 previous = sketchEntityPoint(entity, range.start);
    for (int j = 1; j <= 64; ++j) {
        const geometry::ParameterPoint2 next =
            sketchEntityPoint(entity, range.start + (range.end - range.start) * j / 64.0);
        length += geometry::distance2d(previous, next);
        previous = next;
    }
    if (!(length > tolerance)) refuseSketchGeometry("a spline would be shorter than the modelling tolerance");
}

double normalizeAngle(double angle) noexcept {
    double reduced = std::fmod(angle, geometry::twoPi);
    if (reduced < 0.0) reduced += geometry::twoPi;
    return reduced;
}

}  // namespace morvi::document
