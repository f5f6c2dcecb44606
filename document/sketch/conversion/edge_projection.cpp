#include "document/sketch/conversion/edge_projection.h"

#include <cmath>
#include <variant>

#include "document/sketch/conversion/projection_rebuild.h"
#include "document/sketch/conversion/require_condition.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_primitive.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

// The kind a curve is converted as: a trimmed curve counts as its basis.
using BasisView =
    std::variant<const geometry::StraightLineCurve*, const geometry::CircularCurve*, const geometry::EllipticalCurve*,
                 const geometry::BSplineCurve*, const geometry::RationalBSplineCurve*>;

BasisView basisOf(const geometry::AnalyticCurve& curve) {
    return std::visit(
        [](const auto& kind) -> BasisView {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::TrimmedCurve>) {
                return std::visit([](const auto& basis) -> BasisView { return &basis; }, kind.basis());
            } else {
                return &kind;
            }
        },
        curve.value());
}

// The curve's points and domain in the sketch frame.
struct MappedCurve {
    const EdgeSource& source;
    double t0;
    double t1;

    explicit MappedCurve(const EdgeSource& edge)
        : source(edge), t0(edge.curve->domain().lower), t1(edge.curve->domain().upper) {}

    [[nodiscard]] Point3 at(double t) const { return source.toSketch.applyToPoint(source.curve->evaluate(t).point); }
    [[nodiscard]] Point3 map(const Point3& p) const { return source.toSketch.applyToPoint(p); }
    [[nodiscard]] double span() const { return t1 - t0; }
};

// A conic's centre and its two radius vectors in curve coordinates.
struct ConicAxes {
    Point3 centre;
    Vector3 first;
    Vector3 second;
};

ConicAxes axesOf(const geometry::CircularCurve& circle) {
    const auto& p = circle.placement();
    return {p.origin(), p.xDirection().vector() * circle.radius(), p.yDirection().vector() * circle.radius()};
}

ConicAxes axesOf(const geometry::EllipticalCurve& ellipse) {
    const auto& p = ellipse.placement();
    return {p.origin(), p.xDirection().vector() * ellipse.semiAxisX(), p.yDirection().vector() * ellipse.semiAxisY()};
}

Projection conicProjection(const MappedCurve& mapped, const ConicAxes& axes) {
    const double w = mapped.span();
    requireCondition(w > 0.0 && w <= geometry::twoPi + 1e-12, kUnsupportedConversionCurve);
    Projection projection;
    projection.kind = ProjectionKind::conic;
    projection.start = mapped.map(axes.centre);
    projection.firstAxis = mapped.map(axes.centre + axes.first) - projection.start;
    projection.secondAxis = mapped.map(axes.centre + axes.second) - projection.start;
    projection.closed = std::fabs(w - geometry::twoPi) < 1e-9;
    projection.startAngle =
        conicParameterOf(mapped.at(mapped.t0), projection.start, projection.firstAxis, projection.secondAxis);
    if (projection.closed) {
        projection.sweep = geometry::twoPi;
    } else {
        const double mid = conicParameterOf(mapped.at(mapped.t0 + w / 2.0), projection.start, projection.firstAxis,
                                            projection.secondAxis);
        projection.sweep = signedSweep(w, projection.startAngle, mid);
    }
    return projection;
}

Projection splineProjection(const MappedCurve& mapped, const geometry::BSplineCurve& curve, double tolerance) {
    requireCondition(!curve.closed() && !curve.periodic(), kUnsupportedConversionCurve);
    Projection projection;
    projection.kind = ProjectionKind::controlPolygon;
    projection.degree = curve.degree();
    projection.knots = curve.knots();
    for (const Point3& control : curve.controlPoints()) projection.controlPoints.push_back(mapped.map(control));
    projection.rangeStart = mapped.t0;
    projection.rangeEnd = mapped.t1;
    projection.builder = [curve, t0 = mapped.t0, t1 = mapped.t1,
                          tolerance](const std::vector<ParameterPoint2>& controls) -> SketchEntity {
        return splineEntityFromControls(curve, controls, t0, t1, tolerance);
    };
    return projection;
}

// A point of the exact copy: on the plane within the tolerance.
double planarDot(const ParameterPoint2& a, const ParameterPoint2& b, const ParameterPoint2& about) {
    return (a.u - about.u) * (b.u - about.u) + (a.v - about.v) * (b.v - about.v);
}

double planarCross(const ParameterPoint2& a, const ParameterPoint2& b, const ParameterPoint2& about) {
    return (a.u - about.u) * (b.v - about.v) - (a.v - about.v) * (b.u - about.u);
}

double planarDistance(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

SketchEntity exactLine(const MappedCurve& mapped, double tolerance) {
    return SketchLineEntity{{},
                            pointInSketchPlane(mapped.at(mapped.t0), tolerance),
                            pointInSketchPlane(mapped.at(mapped.t1), tolerance),
                            false};
}

SketchEntity exactCircle(const MappedCurve& mapped, const ConicAxes& axes, double tolerance) {
    const ParameterPoint2 c = pointInSketchPlane(mapped.map(axes.centre), tolerance);
    const ParameterPoint2 x = pointInSketchPlane(mapped.map(axes.centre + axes.first), tolerance);
    const ParameterPoint2 y = pointInSketchPlane(mapped.map(axes.centre + axes.second), tolerance);
    const double g = planarDistance(x, c);
    const double h = planarDistance(y, c);
    requireCondition(std::fabs(g - h) <= tolerance && g > tolerance && std::fabs(planarDot(x, y, c)) <= tolerance * g,
                     kUnsupportedOrOffPlaneConversion);
    if (std::fabs(mapped.span() - geometry::twoPi) < 1e-9) return SketchCircleEntity{{}, c, g, false};
    const std::vector<ParameterPoint2> points{pointInSketchPlane(mapped.at(mapped.t0), tolerance),
                                              pointInSketchPlane(mapped.at((mapped.t0 + mapped.t1) / 2.0), tolerance),
                                              pointInSketchPlane(mapped.at(mapped.t1), tolerance)};
    SketchArcOptions options;
    options.mode = SketchArcMode::threePoint;
    return buildSketchPrimitive(SketchPrimitiveKind::arc, points, 0, false, tolerance, options).front();
}

SketchEntity exactEllipse(const MappedCurve& mapped, const ConicAxes& axes, double tolerance) {
    const double w = mapped.span();
    requireCondition(w > 0.0 && w <= geometry::twoPi + 1e-12, kUnsupportedOrOffPlaneConversion);
    const ParameterPoint2 c = pointInSketchPlane(mapped.map(axes.centre), tolerance);
    const ParameterPoint2 x = pointInSketchPlane(mapped.map(axes.centre + axes.first), tolerance);
    const ParameterPoint2 y = pointInSketchPlane(mapped.map(axes.centre + axes.second), tolerance);
    const double a = planarDistance(x, c);
    const double b = planarDistance(y, c);
    requireCondition(a > tolerance && b > tolerance && std::fabs(planarDot(x, y, c)) <= tolerance * std::max(a, b),
                     kUnsupportedOrOffPlaneConversion);
    const bool xMajor = a >= b;
    const std::vector<ParameterPoint2> points{c, xMajor ? x : y, xMajor ? y : x};
    SketchEntity entity = buildSketchPrimitive(SketchPrimitiveKind::ellipse, points, 0, false, tolerance).front();
    auto& ellipse = std::get<SketchEllipseEntity>(entity);
    const ParameterPoint2 p = pointInSketchPlane(mapped.at(mapped.t0), tolerance);
    const geometry::ParameterVector2 m = ellipse.majorDirection;
    const double du = p.u - c.u;
    const double dv = p.v - c.v;
    ellipse.startParameter =
        std::atan2((du * -m.v + dv * m.u) / ellipse.minorRadius, (du * m.u + dv * m.v) / ellipse.majorRadius);
    // A placement whose image turns clockwise in the plane runs the new
    // ellipse's parameter backwards: its end lies below its start.
    const double sense = planarCross(x, y, c) < 0.0 ? -1.0 : 1.0;
    ellipse.endParameter = ellipse.startParameter + w * sense;
    return entity;
}

SketchEntity exactSpline(const MappedCurve& mapped, const geometry::BSplineCurve& curve, double tolerance) {
    requireCondition(!curve.closed() && !curve.periodic(), kUnsupportedConversionCurve);
    std::vector<ParameterPoint2> controls;
    for (const Point3& control : curve.controlPoints())
        controls.push_back(pointInSketchPlane(mapped.map(control), tolerance));
    return splineEntityFromControls(curve, controls, mapped.t0, mapped.t1, tolerance);
}

template <class Polygon>
bool straightPolygon(const Polygon& points, const geometry::Transform3& transform, double tolerance) {
    if (points.size() < 2) return false;
    const Point3 first = transform.applyToPoint(points.front());
    const Vector3 chord = transform.applyToPoint(points.back()) - first;
    const double length = chord.length();
    if (!(length > tolerance)) return false;
    const Vector3 e = chord / length;
    double farthest = 0.0;
    for (const Point3& control : points) {
        const Vector3 offset = transform.applyToPoint(control) - first;
        const double along = geometry::dot(offset, e);
        const double across = (offset - e * along).length();
        if (across > tolerance || along < farthest - tolerance) return false;
        farthest = std::max(farthest, along);
    }
    return true;
}

}  // namespace

bool Projection::liesInSketchPlane(double tolerance) const {
    const auto near = [tolerance](double z) { return std::fabs(z) <= tolerance; };
    switch (kind) {
        case ProjectionKind::point:
            return near(start.z());
        case ProjectionKind::segment:
            return near(start.z()) && near(end.z());
        case ProjectionKind::conic:
            return near(start.z()) && near(start.z() + firstAxis.z()) && near(start.z() + secondAxis.z());
        case ProjectionKind::controlPolygon:
            for (const Point3& control : controlPoints) {
                if (!near(control.z())) return false;
            }
            return true;
    }
    return false;
}

double conicParameterOf(const Point3& p, const Point3& c, const Vector3& f, const Vector3& s) {
    const Vector3 d = p - c;
    return std::atan2(geometry::dot(d, s) / geometry::dot(s, s), geometry::dot(d, f) / geometry::dot(f, f));
}

double signedSweep(double w, double startAngle, double midAngle) {
    const double ahead = normalizeAngle(midAngle - startAngle);
    return std::fabs(geometry::twoPi - ahead - w / 2.0) >= std::fabs(ahead - w / 2.0) ? w : -w;
}

Projection edgeProjection(const EdgeSource& source, double tolerance) {
    const MappedCurve mapped(source);
    return std::visit(
        [&](const auto* basis) -> Projection {
            using Kind = std::remove_cvref_t<decltype(*basis)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                Projection projection;
                projection.kind = ProjectionKind::segment;
                projection.start = mapped.at(mapped.t0);
                projection.end = mapped.at(mapped.t1);
                return projection;
            } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve> ||
                                 std::is_same_v<Kind, geometry::EllipticalCurve>) {
                return conicProjection(mapped, axesOf(*basis));
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
                return splineProjection(mapped, *basis, tolerance);
            } else {
                return splineProjection(mapped, uniformWeightSpline(*basis), tolerance);
            }
        },
        basisOf(*source.curve));
}

std::vector<SketchEntity> exactEdgeEntity(const EdgeSource& source, double tolerance) {
    const MappedCurve mapped(source);
    SketchEntity entity = std::visit(
        [&](const auto* basis) -> SketchEntity {
            using Kind = std::remove_cvref_t<decltype(*basis)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                return exactLine(mapped, tolerance);
            } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) {
                return exactCircle(mapped, axesOf(*basis), tolerance);
            } else if constexpr (std::is_same_v<Kind, geometry::EllipticalCurve>) {
                return exactEllipse(mapped, axesOf(*basis), tolerance);
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
                if (isStraightControlPolygon(*basis, source.toSketch, tolerance)) return exactLine(mapped, tolerance);
                return exactSpline(mapped, *basis, tolerance);
            } else {
                if (isStraightControlPolygon(*basis, source.toSketch, tolerance)) return exactLine(mapped, tolerance);
                return exactSpline(mapped, uniformWeightSpline(*basis), tolerance);
            }
        },
        basisOf(*source.curve));
    return {std::move(entity)};
}

std::vector<SketchEntity> convertModelEdge(const EdgeSource& source, double tolerance, bool* inexact) {
    const Projection projection = edgeProjection(source, tolerance);
    if (projection.liesInSketchPlane(tolerance)) return exactEdgeEntity(source, tolerance);
    if (inexact != nullptr) *inexact = true;
    return {approximateProjection(projection, tolerance)};
}

bool isStraightControlPolygon(const geometry::BSplineCurve& curve, const geometry::Transform3& transform,
                              double tolerance) {
    return straightPolygon(curve.controlPoints(), transform, tolerance);
}

bool isStraightControlPolygon(const geometry::RationalBSplineCurve& curve, const geometry::Transform3& transform,
                              double tolerance) {
    for (double weight : curve.weights()) {
        if (!(weight > 0.0)) return false;
    }
    return straightPolygon(curve.base().controlPoints(), transform, tolerance);
}

geometry::BSplineCurve uniformWeightSpline(const geometry::RationalBSplineCurve& curve) {
    const geometry::BSplineCurve& base = curve.base();
    const std::vector<double>& weights = curve.weights();
    requireCondition(!base.closed() && !base.periodic() && !weights.empty(), kUnsupportedConversionCurve);
    for (double weight : weights)
        requireCondition(std::fabs(weight - weights.front()) <= 1e-12 * std::fabs(weights.front()),
                         kUnsupportedConversionCurve);
    return base;
}

SketchEntity splineEntityFromControls(const geometry::BSplineCurve& curve, const std::vector<ParameterPoint2>& controls,
                                      double rangeStart, double rangeEnd, double tolerance) {
    const double a = curve.domain().lower;
    const double b = curve.domain().upper;
    requireCondition(a <= rangeStart && rangeEnd <= b && rangeStart < rangeEnd, kUnsupportedConversionCurve);
    SketchEntity entity = buildSketchPrimitive(SketchPrimitiveKind::spline, controls, 0, false, tolerance).front();
    auto& spline = std::get<SketchSplineEntity>(entity);
    const std::vector<double>& knots = curve.knots();
    requireCondition(static_cast<std::int64_t>(curve.degree()) == spline.degree && knots.size() == spline.knots.size(),
                     kUnsupportedConversionCurve);
    for (std::size_t i = 0; i < knots.size(); ++i)
        requireCondition(std::fabs((knots[i] - a) / (b - a) - spline.knots[i]) < 1e-12, kUnsupportedConversionCurve);
    spline.startParameter = (rangeStart - a) / (b - a);
    spline.endParameter = (rangeEnd - a) / (b - a);
    validateSketchEntity(entity, tolerance);
    return entity;
}

}  // namespace morvi::document
