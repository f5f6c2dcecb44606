#include "document/sketch/sketch_entity_checks.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

[[noreturn]] void refuse(const char* reason) {
    throw std::invalid_argument(std::string("invalid_sketch_geometry: ") + reason);
}

// The point at t, or empty when it does not evaluate to a finite point.
std::optional<geometry::ParameterPoint2> finitePointAt(const SketchEntity& entity, double t) {
    try {
        return sketchEntityPoint(entity, t);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Length of the polyline through `pieces` + 1 evenly spaced points, or empty
// when one of them is not finite.
std::optional<double> polylineLength(const SketchEntity& entity, double t0, double t1, int pieces) {
    std::optional<geometry::ParameterPoint2> previous = finitePointAt(entity, t0);
    if (!previous) return std::nullopt;
    double length = 0.0;
    for (int i = 1; i <= pieces; ++i) {
        const std::optional<geometry::ParameterPoint2> next = finitePointAt(entity, t0 + (t1 - t0) * i / pieces);
        if (!next) return std::nullopt;
        length += std::hypot(next->u - previous->u, next->v - previous->v);
        previous = next;
    }
    return length;
}

void requireFiniteSamples(const SketchEntity& entity) {
    const std::optional<geometry::ParameterDomain> domain = sketchEntityDomain(entity);
    if (!domain || !std::isfinite(domain->lower) || !std::isfinite(domain->upper))
        refuse("a curve does not evaluate to finite points");
    if (!polylineLength(entity, domain->lower, domain->upper, 16)) refuse("a curve does not evaluate to finite points");
}

// A circle's points never lie farther from the origin than |centre| + radius,
// so bounding that answers the sample check without evaluating.
void requireFiniteRound(const geometry::ParameterPoint2& centre, double radius) {
    if (!std::isfinite(std::fabs(centre.u) + radius) || !std::isfinite(std::fabs(centre.v) + radius))
        refuse("a curve does not evaluate to finite points");
}

void checkSpline(const SketchSplineEntity& spline, const SketchEntity& entity, double tolerance) {
    const std::optional<geometry::ParameterDomain> domain = sketchEntityDomain(entity);
    if (!domain || spline.knots.size() != spline.controls.size() + static_cast<std::size_t>(spline.degree) + 1)
        refuse("a spline's controls, degree and knots do not agree");
    requireFiniteSamples(entity);
    if (spline.drivenByEquations) return;
    const std::optional<double> length = polylineLength(entity, domain->lower, domain->upper, 64);
    if (!length) refuse("a curve does not evaluate to finite points");
    if (!(*length > tolerance)) refuse("a spline would be shorter than the modelling tolerance");
}

struct EntityCheck {
    const SketchEntity& entity;
    double tolerance;

    void operator()(const SketchLineEntity& line) const {
        if (!(std::hypot(line.end.u - line.start.u, line.end.v - line.start.v) > tolerance))
            refuse("a line would be shorter than the modelling tolerance");
    }
    void operator()(const SketchCircleEntity& circle) const {
        if (!(circle.radius > tolerance) || !std::isfinite(circle.radius))
            refuse("a circle or arc radius would not exceed the modelling tolerance");
        requireFiniteRound(circle.centre, circle.radius);
    }
    void operator()(const SketchPointEntity&) const {}
    void operator()(const SketchArcEntity& arc) const {
        if (!(arc.radius > tolerance) || !std::isfinite(arc.radius))
            refuse("a circle or arc radius would not exceed the modelling tolerance");
        const double sweep = std::fabs(arc.sweep);
        if (!(sweep > 1e-12 && sweep < geometry::twoPi) || !(sweep * arc.radius > tolerance) ||
            !std::isfinite(arc.startAngle))
            refuse("an arc would be empty, a whole turn or shorter than the modelling tolerance");
        requireFiniteRound(arc.centre, arc.radius);
    }
    void operator()(const SketchEllipseEntity& ellipse) const {
        if (!(ellipse.minorRadius > tolerance) || !(ellipse.minorRadius <= ellipse.majorRadius) ||
            !std::isfinite(ellipse.majorRadius))
            refuse("an ellipse needs a minor radius above the modelling tolerance and no larger than its major radius");
        requireFiniteSamples(entity);
        const double span = std::fabs(ellipse.endParameter - ellipse.startParameter);
        if (!isFullEllipse(ellipse)) {
            const std::optional<double> length =
                polylineLength(entity, ellipse.startParameter, ellipse.endParameter, 64);
            if (!(span > 1e-12) || !length || !(*length > tolerance))
                refuse("an elliptical arc would be empty, more than a turn or shorter than the modelling tolerance");
        } else if (!(span <= geometry::twoPi + 1e-12)) {
            refuse("an elliptical arc would be empty, more than a turn or shorter than the modelling tolerance");
        }
    }
    void operator()(const SketchSplineEntity& spline) const { checkSpline(spline, entity, tolerance); }
};

}  // namespace

void validateSketchEntity(const SketchEntity& entity, double tolerance) {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0)) refuse("the modelling tolerance is not positive");
    std::visit(EntityCheck{entity, tolerance}, entity);
}

double normalizeAngle(double angle) noexcept {
    double reduced = std::fmod(angle, geometry::twoPi);
    if (reduced < 0.0) reduced += geometry::twoPi;
    return reduced;
}

}  // namespace morvi::document
