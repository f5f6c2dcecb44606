#include "document/sketch/intersection/sketch_curve_intersection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "document/sketch/intersection/intersection_budget.h"
#include "document/sketch/intersection/line_spline_intersection.h"
#include "document/sketch/intersection/subdivision_intersection.h"
#include "document/sketch/sketch_entity_checks.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

struct PlaneOffset {
    double u = 0.0;
    double v = 0.0;
};

double finitePlaneValue(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return value;
}

PlaneOffset planeOffset(const ParameterPoint2& to, const ParameterPoint2& from) {
    return {finitePlaneValue(to.u - from.u), finitePlaneValue(to.v - from.v)};
}

ParameterPoint2 offsetPoint(const ParameterPoint2& from, const PlaneOffset& offset, double t) {
    return ParameterPoint2(from.u + t * offset.u, from.v + t * offset.v);
}

bool curveIsLine(const SketchEntity& curve) { return curve.index() == 0; }
bool curveIsCircular(const SketchEntity& curve) { return curve.index() == 1 || curve.index() == 3; }
bool curveIsEllipse(const SketchEntity& curve) { return curve.index() == 4; }
bool curveIsSpline(const SketchEntity& curve) { return curve.index() == 5; }

struct CircleShape {
    ParameterPoint2 centre;
    double radius;
};

CircleShape circleShapeOf(const SketchEntity& curve) {
    if (const auto* circle = std::get_if<SketchCircleEntity>(&curve)) return {circle->centre, circle->radius};
    const auto& arc = std::get<SketchArcEntity>(curve);
    return {arc.centre, arc.radius};
}

// The ellipse's unit axis and the axis turned a quarter counter-clockwise,
// normalised the way curve points are evaluated.
struct EllipseFrame {
    double axisU;
    double axisV;
    double perpU;
    double perpV;
};

EllipseFrame ellipseFrameOf(const SketchEllipseEntity& ellipse) {
    const double length = std::hypot(ellipse.majorDirection.u, ellipse.majorDirection.v);
    const double u = ellipse.majorDirection.u / length;
    const double v = ellipse.majorDirection.v / length;
    return {u, v, -v, u};
}

std::optional<double> lineParameterOf(const SketchLineEntity& line, const ParameterPoint2& point, double tolerance,
                                      bool bounded) {
    const PlaneOffset d = planeOffset(line.end, line.start);
    const PlaneOffset q = planeOffset(point, line.start);
    const double lengthSquared = finitePlaneValue(d.u * d.u + d.v * d.v);
    if (!(lengthSquared > 0.0)) return std::nullopt;
    const double t = (q.u * d.u + q.v * d.v) / lengthSquared;
    const double awayU = finitePlaneValue(q.u - t * d.u);
    const double awayV = finitePlaneValue(q.v - t * d.v);
    if (std::hypot(awayU, awayV) > tolerance) return std::nullopt;
    if (bounded) {
        const double slack = tolerance / std::sqrt(lengthSquared);
        if (t < -slack || t > 1.0 + slack) return std::nullopt;
    }
    return t;
}

std::optional<double> circleParameterOf(const SketchCircleEntity& circle, const ParameterPoint2& point,
                                        double tolerance) {
    const PlaneOffset q = planeOffset(point, circle.centre);
    if (std::fabs(std::hypot(q.u, q.v) - circle.radius) > tolerance) return std::nullopt;
    return normalizeAngle(std::atan2(q.v, q.u));
}

std::optional<double> arcParameterOf(const SketchArcEntity& arc, const ParameterPoint2& point, double tolerance,
                                     bool bounded) {
    const PlaneOffset q = planeOffset(point, arc.centre);
    if (std::fabs(std::hypot(q.u, q.v) - arc.radius) > tolerance) return std::nullopt;
    const double theta = std::atan2(q.v, q.u);
    const double sweep = arc.sweep;
    const double along = sweep > 0.0 ? normalizeAngle(theta - arc.startAngle) : -normalizeAngle(arc.startAngle - theta);
    if (!bounded) return arc.startAngle + along;
    const auto withinSweep = [&](double angle) {
        const double fraction = angle / sweep;
        return fraction >= -tolerance && fraction <= 1.0 + tolerance;
    };
    if (withinSweep(along)) return arc.startAngle + along;
    // A point a hair before the start reduces to nearly a whole turn; one
    // turn back it lies within the start-side tolerance.
    const double before = sweep > 0.0 ? along - geometry::twoPi : along + geometry::twoPi;
    if (withinSweep(before)) return arc.startAngle + before;
    return std::nullopt;
}

std::optional<double> ellipseParameterOf(const SketchEllipseEntity& ellipse, const ParameterPoint2& point,
                                         double tolerance, bool bounded) {
    const PlaneOffset q = planeOffset(point, ellipse.centre);
    const EllipseFrame frame = ellipseFrameOf(ellipse);
    const double u = (q.u * frame.axisU + q.v * frame.axisV) / ellipse.majorRadius;
    const double v = (q.u * frame.perpU + q.v * frame.perpV) / ellipse.minorRadius;
    const double theta = std::atan2(v, u);
    const double start = ellipse.startParameter;
    const double end = ellipse.endParameter;
    const double direction = end >= start ? 1.0 : -1.0;
    const double t = normalizeAngle((theta - start) * direction) * direction + start;
    const PlaneOffset away = planeOffset(point, sketchEntityPoint(ellipse, t));
    if (std::hypot(away.u, away.v) > tolerance) return std::nullopt;
    if (!bounded) return t;
    const double slack = tolerance / ellipse.majorRadius;
    if (std::fabs(t - start) <= std::fabs(end - start) + slack) return t;
    // As for arcs: a hair before the start is one turn back, not nearly a
    // whole turn ahead.
    const double before = t - geometry::twoPi * direction;
    if ((start - before) * direction <= slack) return before;
    return std::nullopt;
}

// Crossings of a line with an ellipse, kept when they lie on the line.
std::vector<ParameterPoint2> lineEllipseCandidates(const SketchLineEntity& line, bool lineBound,
                                                   const SketchEllipseEntity& ellipse, double tolerance) {
    const PlaneOffset d = planeOffset(line.end, line.start);
    const PlaneOffset s = planeOffset(line.start, ellipse.centre);
    const EllipseFrame frame = ellipseFrameOf(ellipse);
    const double f = (d.u * frame.axisU + d.v * frame.axisV) / ellipse.majorRadius;
    const double g = (d.u * frame.perpU + d.v * frame.perpV) / ellipse.minorRadius;
    const double h = (s.u * frame.axisU + s.v * frame.axisV) / ellipse.majorRadius;
    const double i = (s.u * frame.perpU + s.v * frame.perpV) / ellipse.minorRadius;
    const double j = f * f + g * g;
    const double k = 2.0 * (g * i + f * h);
    const double c = h * h + i * i - 1.0;
    const double discriminant = k * k - 4.0 * j * c;
    std::vector<ParameterPoint2> result;
    if (!(j > 0.0) || !(discriminant > j * tolerance * tolerance)) return result;
    const double root = std::sqrt(discriminant);
    for (const double t : {(-k - root) / (2.0 * j), (root - k) / (2.0 * j)}) {
        const ParameterPoint2 candidate = offsetPoint(line.start, d, t);
        if (lineParameterOf(line, candidate, tolerance, lineBound)) result.push_back(candidate);
    }
    return result;
}

std::vector<ParameterPoint2> lineLineCandidates(const SketchLineEntity& a, const SketchLineEntity& b,
                                                double tolerance) {
    const PlaneOffset da = planeOffset(a.end, a.start);
    const PlaneOffset db = planeOffset(b.end, b.start);
    const double cross = finitePlaneValue(da.u * db.v - da.v * db.u);
    if (!(std::fabs(cross) > std::max(std::hypot(da.u, da.v), std::hypot(db.u, db.v)) * tolerance)) return {};
    const PlaneOffset between = planeOffset(b.start, a.start);
    const double u = (db.v * between.u - db.u * between.v) / cross;
    return {offsetPoint(a.start, da, u)};
}

std::vector<ParameterPoint2> lineCircleCandidates(const SketchLineEntity& line, const CircleShape& circle,
                                                  double tolerance) {
    const PlaneOffset d = planeOffset(line.end, line.start);
    const PlaneOffset s = planeOffset(line.start, circle.centre);
    const double m = finitePlaneValue(d.u * d.u + d.v * d.v);
    const double n = 2.0 * (d.u * s.u + d.v * s.v);
    const double c = s.u * s.u + s.v * s.v - circle.radius * circle.radius;
    const double discriminant = finitePlaneValue(n * n - 4.0 * m * c);
    if (!(m > 0.0) || !(discriminant > tolerance * tolerance * m)) return {};
    const double root = std::sqrt(discriminant);
    return {offsetPoint(line.start, d, (-root - n) / (2.0 * m)), offsetPoint(line.start, d, (root - n) / (2.0 * m))};
}

std::vector<ParameterPoint2> circleCircleCandidates(const CircleShape& a, const CircleShape& b, double tolerance) {
    const PlaneOffset between = planeOffset(b.centre, a.centre);
    const double c = std::hypot(between.u, between.v);
    if (!(c > tolerance && c < a.radius + b.radius - tolerance && c > std::fabs(a.radius - b.radius) + tolerance))
        return {};
    const double k = (a.radius * a.radius - b.radius * b.radius + c * c) / (2.0 * c);
    const double h = std::sqrt(std::max(a.radius * a.radius - k * k, 0.0));
    const double eu = between.u / c;
    const double ev = between.v / c;
    const ParameterPoint2 foot(a.centre.u + k * eu, a.centre.v + k * ev);
    return {ParameterPoint2(foot.u - h * ev, foot.v + h * eu), ParameterPoint2(foot.u + h * ev, foot.v - h * eu)};
}

bool sameEllipse(const SketchEllipseEntity& a, const SketchEllipseEntity& b) {
    if (!(a.centre == b.centre) || a.majorRadius != b.majorRadius || a.minorRadius != b.minorRadius) return false;
    if (a.majorDirection == b.majorDirection) return true;
    if (a.majorDirection.u == -b.majorDirection.u && a.majorDirection.v == -b.majorDirection.v) return true;
    return a.majorRadius == a.minorRadius;
}

bool controlPolygonMonotone(const std::vector<ParameterPoint2>& controls) {
    if (controls.size() < 2) return true;
    bool increasingU = true, decreasingU = true, increasingV = true, decreasingV = true;
    for (std::size_t i = 1; i < controls.size(); ++i) {
        if (controls[i].u < controls[i - 1].u) increasingU = false;
        if (controls[i].u > controls[i - 1].u) decreasingU = false;
        if (controls[i].v < controls[i - 1].v) increasingV = false;
        if (controls[i].v > controls[i - 1].v) decreasingV = false;
    }
    return increasingU || decreasingU || increasingV || decreasingV;
}

// Copies of one spline over different domains coincide where the domains
// overlap, unless the curve can cross itself.
bool sameSplineCurve(const SketchSplineEntity& a, const SketchSplineEntity& b) {
    if (a.degree != b.degree || a.controls != b.controls || a.knots != b.knots) return false;
    if (a.startParameter == b.startParameter && a.endParameter == b.endParameter) return true;
    return controlPolygonMonotone(a.controls);
}

bool coincidentWholeCurves(const SketchEntity& first, const SketchEntity& second) {
    if (curveIsEllipse(first) && curveIsEllipse(second))
        return sameEllipse(std::get<SketchEllipseEntity>(first), std::get<SketchEllipseEntity>(second));
    if (curveIsSpline(first) && curveIsSpline(second))
        return sameSplineCurve(std::get<SketchSplineEntity>(first), std::get<SketchSplineEntity>(second));
    return false;
}

// A degree-1 spline of two controls is the straight line between its domain ends.
std::optional<SketchLineEntity> straightSplineChord(const SketchEntity& curve) {
    const auto* spline = std::get_if<SketchSplineEntity>(&curve);
    if (spline == nullptr || spline->degree != 1 || spline->controls.size() != 2) return std::nullopt;
    return SketchLineEntity{SketchEntityId{}, sketchEntityPoint(curve, spline->startParameter),
                            sketchEntityPoint(curve, spline->endParameter), false};
}

double chordToSplineParameter(const SketchEntity& curve, double t) {
    const auto& spline = std::get<SketchSplineEntity>(curve);
    return spline.startParameter + t * (spline.endParameter - spline.startParameter);
}

// Closed-form candidates with their parameters on both curves.
std::vector<SketchCurveIntersection> closedFormCrossings(const SketchEntity& first, const SketchEntity& second,
                                                         double tolerance, bool boundFirst, bool boundSecond) {
    std::vector<SketchCurveIntersection> crossings;
    for (const ParameterPoint2& candidate :
         closedFormIntersections(first, second, tolerance, boundFirst, boundSecond)) {
        const std::optional<double> onFirst = sketchCurveParameter(first, candidate, tolerance, boundFirst);
        const std::optional<double> onSecond = sketchCurveParameter(second, candidate, tolerance, boundSecond);
        if (onFirst && onSecond) crossings.push_back({*onFirst, *onSecond, candidate});
    }
    return crossings;
}

void sortCrossings(std::vector<SketchCurveIntersection>& crossings) {
    std::sort(crossings.begin(), crossings.end(),
              [](const SketchCurveIntersection& a, const SketchCurveIntersection& b) {
                  if (a.firstParameter != b.firstParameter) return a.firstParameter < b.firstParameter;
                  return a.secondParameter < b.secondParameter;
              });
}

}  // namespace

std::optional<double> sketchCurveParameter(const SketchEntity& curve, const ParameterPoint2& point, double tolerance,
                                           bool bounded) {
    switch (curve.index()) {
        case 0:
            return lineParameterOf(std::get<SketchLineEntity>(curve), point, tolerance, bounded);
        case 1:
            return circleParameterOf(std::get<SketchCircleEntity>(curve), point, tolerance);
        case 3:
            return arcParameterOf(std::get<SketchArcEntity>(curve), point, tolerance, bounded);
        case 4:
            return ellipseParameterOf(std::get<SketchEllipseEntity>(curve), point, tolerance, bounded);
        default:
            throw std::invalid_argument("unsupported_intersection_geometry");
    }
}

std::vector<ParameterPoint2> closedFormIntersections(const SketchEntity& firstCurve, const SketchEntity& secondCurve,
                                                     double tolerance, bool boundFirst, bool boundSecond) {
    const bool lineFirst = curveIsLine(firstCurve);
    const bool lineSecond = curveIsLine(secondCurve);
    if ((lineFirst && curveIsSpline(secondCurve)) || (lineSecond && curveIsSpline(firstCurve))) {
        const SketchEntity& line = lineFirst ? firstCurve : secondCurve;
        const SketchEntity& spline = lineFirst ? secondCurve : firstCurve;
        std::vector<ParameterPoint2> points;
        for (const SketchCurveIntersection& crossing :
             intersectLineAndSpline(line, spline, tolerance, lineFirst ? boundFirst : boundSecond, nullptr))
            points.push_back(crossing.point);
        return points;
    }
    if ((lineFirst && curveIsEllipse(secondCurve)) || (lineSecond && curveIsEllipse(firstCurve))) {
        const auto& line = std::get<SketchLineEntity>(lineFirst ? firstCurve : secondCurve);
        const auto& ellipse = std::get<SketchEllipseEntity>(lineFirst ? secondCurve : firstCurve);
        return lineEllipseCandidates(line, lineFirst ? boundFirst : boundSecond, ellipse, tolerance);
    }
    std::vector<ParameterPoint2> candidates;
    if (lineFirst && lineSecond) {
        candidates = lineLineCandidates(std::get<SketchLineEntity>(firstCurve), std::get<SketchLineEntity>(secondCurve),
                                        tolerance);
    } else if (lineFirst && curveIsCircular(secondCurve)) {
        candidates =
            lineCircleCandidates(std::get<SketchLineEntity>(firstCurve), circleShapeOf(secondCurve), tolerance);
    } else if (lineSecond && curveIsCircular(firstCurve)) {
        candidates =
            lineCircleCandidates(std::get<SketchLineEntity>(secondCurve), circleShapeOf(firstCurve), tolerance);
    } else if (curveIsCircular(firstCurve) && curveIsCircular(secondCurve)) {
        candidates = circleCircleCandidates(circleShapeOf(firstCurve), circleShapeOf(secondCurve), tolerance);
    } else {
        return {};
    }
    std::vector<ParameterPoint2> kept;
    for (const ParameterPoint2& candidate : candidates) {
        if (sketchCurveParameter(firstCurve, candidate, tolerance, boundFirst) &&
            sketchCurveParameter(secondCurve, candidate, tolerance, boundSecond))
            kept.push_back(candidate);
    }
    return kept;
}

std::vector<SketchCurveIntersection> intersectSketchCurves(const SketchEntity& firstCurve,
                                                           const SketchEntity& secondCurve, double tolerance,
                                                           bool boundFirst, bool boundSecond, std::uint64_t* budget) {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0)) throw std::invalid_argument("invalid_intersection_tolerance");
    std::uint64_t ownBudget = kDefaultIntersectionBudget;
    std::uint64_t& counter = budget != nullptr ? *budget : ownBudget;
    spendIntersectionWork(counter);
    if (firstCurve.valueless_by_exception() || secondCurve.valueless_by_exception())
        throw std::invalid_argument("unsupported_intersection_geometry");
    if (firstCurve.index() == 2 || secondCurve.index() == 2) return {};
    if (coincidentWholeCurves(firstCurve, secondCurve)) return {};

    std::vector<SketchCurveIntersection> crossings;
    if (const auto chord = straightSplineChord(firstCurve)) {
        crossings = intersectSketchCurves(*chord, secondCurve, tolerance, boundFirst, boundSecond, &counter);
        for (SketchCurveIntersection& crossing : crossings)
            crossing.firstParameter = chordToSplineParameter(firstCurve, crossing.firstParameter);
    } else if (const auto secondChord = straightSplineChord(secondCurve)) {
        crossings = intersectSketchCurves(firstCurve, *secondChord, tolerance, boundFirst, boundSecond, &counter);
        for (SketchCurveIntersection& crossing : crossings)
            crossing.secondParameter = chordToSplineParameter(secondCurve, crossing.secondParameter);
    } else if (curveIsLine(firstCurve) && curveIsSpline(secondCurve)) {
        crossings = intersectLineAndSpline(firstCurve, secondCurve, tolerance, boundFirst, &counter);
    } else if (curveIsSpline(firstCurve) && curveIsLine(secondCurve)) {
        crossings = intersectLineAndSpline(secondCurve, firstCurve, tolerance, boundSecond, &counter);
        for (SketchCurveIntersection& crossing : crossings)
            std::swap(crossing.firstParameter, crossing.secondParameter);
    } else if ((curveIsLine(firstCurve) || curveIsCircular(firstCurve)) &&
               (curveIsLine(secondCurve) || curveIsCircular(secondCurve))) {
        crossings = closedFormCrossings(firstCurve, secondCurve, tolerance, boundFirst, boundSecond);
    } else if ((curveIsLine(firstCurve) && curveIsEllipse(secondCurve)) ||
               (curveIsEllipse(firstCurve) && curveIsLine(secondCurve))) {
        crossings = closedFormCrossings(firstCurve, secondCurve, tolerance, boundFirst, boundSecond);
    } else {
        crossings = intersectBySubdivision(firstCurve, secondCurve, tolerance, boundFirst, boundSecond, counter);
    }
    sortCrossings(crossings);
    return crossings;
}

}  // namespace morvi::document
