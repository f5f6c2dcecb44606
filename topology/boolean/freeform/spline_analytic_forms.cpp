#include "topology/boolean/freeform/spline_analytic_forms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/freeform_measures.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::Direction3;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::twoPi;
using geometry::Vector3;

// Directions count as parallel (or arcs as one) when their unit vectors'
// dot product reaches this.
constexpr double formParallelDot = 0.999999999999;
// tolerance x 2^-7: the closeness of a point to a recognised plane or axis.
constexpr double formFineFraction = 1.0 / 128.0;

Vector3 formUnit(const Vector3& v) { return v / v.length(); }

Point3 formMidpoint(const Point3& a, const Point3& b) {
    return Point3(safeMidpoint(a.x(), b.x()), safeMidpoint(a.y(), b.y()), safeMidpoint(a.z(), b.z()));
}

// The first angle equivalent to `angle` that is not below `lower`.
double angleFromLower(double angle, double lower) { return angle + twoPi * std::ceil((lower - angle) / twoPi); }

bool turnsApart(double a, double b) {
    const double difference = a - b;
    return std::fabs(difference - twoPi * std::round(difference / twoPi)) <= 1e-9;
}

const geometry::BSplineSurface* splineBaseOf(const geometry::AnalyticSurface& surface) {
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value())) return spline;
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        return &rational->base();
    return nullptr;
}

bool rowArcsAgree(const ArcCircle& first, const ArcCircle& other) {
    return dot(first.normal, other.normal) >= formParallelDot && std::fabs(first.angle - other.angle) <= 1e-9 &&
           dot(first.xDirection, other.xDirection) >= formParallelDot;
}

// Distance of `point` from the line through `origin` along the unit `axis`.
double distanceOffAxis(const Point3& point, const Point3& origin, const Vector3& axis) {
    const Vector3 d = point - origin;
    return (d - axis * dot(d, axis)).length();
}

// The rows of a rational net in the chosen direction: rows[i] is the curve
// along the other direction at index i.
struct RationalNetRows {
    std::vector<std::vector<Point3>> points;
    std::vector<std::vector<double>> weights;
    const std::vector<double>* rowKnots = nullptr;
    std::uint32_t rowDegree = 0;
    const std::vector<double>* acrossKnots = nullptr;
    std::uint32_t acrossDegree = 0;
};

RationalNetRows rationalRowsOf(const geometry::RationalBSplineSurface& surface, bool transposed) {
    RationalNetRows rows;
    const geometry::ControlNet& net = surface.controlNet();
    const std::vector<std::vector<double>>& weights = surface.weights();
    if (!transposed) {
        rows.points = net;
        rows.weights = weights;
        rows.rowKnots = &surface.knotsV();
        rows.rowDegree = surface.degreeV();
        rows.acrossKnots = &surface.knotsU();
        rows.acrossDegree = surface.degreeU();
        return rows;
    }
    const std::size_t columns = net.empty() ? 0 : net.front().size();
    rows.points.assign(columns, {});
    rows.weights.assign(columns, {});
    for (std::size_t i = 0; i < net.size(); ++i) {
        for (std::size_t j = 0; j < columns && j < net[i].size(); ++j) {
            rows.points[j].push_back(net[i][j]);
            rows.weights[j].push_back(weights[i][j]);
        }
    }
    rows.rowKnots = &surface.knotsU();
    rows.rowDegree = surface.degreeU();
    rows.acrossKnots = &surface.knotsV();
    rows.acrossDegree = surface.degreeV();
    return rows;
}

std::optional<RevolvedArcFrame> revolvedFrameOfRows(const RationalNetRows& rows) {
    if (rows.points.size() < 3) return std::nullopt;
    std::vector<ArcCircle> circles;
    double largest = 1.0;
    for (std::size_t i = 0; i < rows.points.size(); ++i) {
        std::optional<ArcCircle> arc =
            circularArcOfSpline(rows.points[i], rows.weights[i], *rows.rowKnots, rows.rowDegree);
        if (!arc) return std::nullopt;
        largest = std::max(largest, arc->radius);
        circles.push_back(*arc);
    }
    const ArcCircle& first = circles.front();
    const Vector3 axis = first.normal;
    for (const ArcCircle& circle : circles) {
        if (!rowArcsAgree(first, circle)) return std::nullopt;
        if (distanceOffAxis(circle.centre, first.centre, axis) > largest * 1e-9) return std::nullopt;
    }
    // The profile: the first point of every row, an arc in the plane through
    // the axis and the rows' common start direction.
    std::vector<Point3> profilePoints;
    std::vector<double> profileWeights;
    for (std::size_t i = 0; i < rows.points.size(); ++i) {
        profilePoints.push_back(rows.points[i].front());
        profileWeights.push_back(rows.weights[i].front());
    }
    const std::optional<ArcCircle> profile =
        circularArcOfSpline(profilePoints, profileWeights, *rows.acrossKnots, rows.acrossDegree);
    if (!profile) return std::nullopt;
    const double epsilon = std::max(largest, profile->radius) * 1e-9;
    if (std::fabs(dot(profile->normal, axis)) > 1e-12) return std::nullopt;
    const Vector3 q = profile->centre - first.centre;
    const double height = dot(q, axis);
    const Vector3 radial = q - axis * height;
    const double major = dot(radial, first.xDirection);
    if ((radial - first.xDirection.vector() * major).length() > epsilon) return std::nullopt;
    const Direction3 y(cross(axis, first.xDirection));
    RevolvedArcFrame frame{first.centre + axis * height, first.normal, first.xDirection, y, 0.0, profile->radius};
    if (std::fabs(major) <= epsilon) {
        frame.centre = profile->centre;
        return frame;
    }
    if (major < 0.0) return std::nullopt;
    frame.spherical = false;
    frame.majorRadius = major;
    // The tube angles of the profile run from its start, one way or the other.
    frame.vLower = -std::numbers::pi;
    const double start = frame.tubeAngleOf(profilePoints.front());
    const bool increasing = dot(profile->normal, cross(first.xDirection, axis)) > 0.0;
    frame.vLower = (increasing ? start : start - profile->angle) - 1e-6;
    return frame;
}

}  // namespace

double AxialFrame::axialCoordinate(const Point3& p) const { return dot(p - origin, axis) / std::cos(semiAngle); }

double AxialFrame::angleOf(const Point3& p) const {
    const Vector3 d = p - origin;
    return std::atan2(dot(d, yDirection), dot(d, xDirection));
}

Vector3 AxialFrame::normalAt(const Point3& p) const {
    const Vector3 d = p - origin;
    const Vector3 radial = formUnit(d - axis.vector() * dot(d, axis));
    return radial * std::cos(semiAngle) - axis.vector() * std::sin(semiAngle);
}

double RevolvedArcFrame::angleOf(const Point3& p) const {
    const Vector3 d = p - centre;
    return std::atan2(dot(d, yDirection), dot(d, xDirection));
}

double RevolvedArcFrame::tubeAngleOf(const Point3& p) const {
    const Vector3 d = p - centre;
    const double height = dot(d, axis);
    const double reach = (d - axis.vector() * height).length();
    if (spherical) return std::atan2(height, reach);
    return angleFromLower(std::atan2(height, reach - majorRadius), vLower);
}

Vector3 RevolvedArcFrame::normalAt(const Point3& p) const {
    const Vector3 d = p - centre;
    if (spherical) return formUnit(d);
    const Vector3 radial = formUnit(d - axis.vector() * dot(d, axis));
    return formUnit(p - (centre + radial * majorRadius));
}

std::optional<geometry::PlanarSurface> planeOfSplineSurface(const geometry::AnalyticSurface& surface,
                                                            double tolerance) {
    const geometry::BSplineSurface* base = splineBaseOf(surface);
    if (base == nullptr) return std::nullopt;
    const geometry::SurfaceParameterDomain& domain = base->domain();
    const double u = safeMidpoint(domain.u.lower, domain.u.upper);
    const double v = safeMidpoint(domain.v.lower, domain.v.upper);
    const geometry::SurfaceDerivatives d =
        std::holds_alternative<geometry::BSplineSurface>(surface.value())
            ? base->derivatives(u, v)
            : std::get<geometry::RationalBSplineSurface>(surface.value()).derivatives(u, v);
    const Vector3 n = cross(d.derivativeU, d.derivativeV);
    if (!(n.length() > 0.0) || !(d.derivativeU.length() > 0.0)) return std::nullopt;
    const Vector3 normal = n / n.length();
    const Point3& first = base->controlNet().front().front();
    for (const std::vector<Point3>& row : base->controlNet())
        for (const Point3& q : row)
            if (std::fabs(dot(normal, q - first)) > tolerance * formFineFraction) return std::nullopt;
    return geometry::PlanarSurface(surface.id(), first, Direction3(normal), Direction3(d.derivativeU));
}

std::optional<ArcCircle> circularArcOfSpline(std::span<const Point3> points, std::span<const double> weights,
                                             std::span<const double> knots, std::uint32_t degree) {
    const std::size_t n = points.size();
    if (degree != 2 || n <= 2 || n % 2 == 0 || weights.size() != n || knots.size() != n + 3) return std::nullopt;
    if (!(knots[0] == knots[1] && knots[1] == knots[2])) return std::nullopt;
    for (std::size_t i = 3; i < n; i += 2)
        if (!(knots[i] == knots[i + 1] && knots[i] > knots[i - 1])) return std::nullopt;
    if (!(knots[n] == knots[n + 1] && knots[n + 1] == knots[n + 2] && knots[n] > knots[n - 1])) return std::nullopt;

    double spread = 1.0;
    for (const Point3& p : points) spread = std::max(spread, (p - points[0]).length());
    const double epsilon = spread * 1e-9;

    std::optional<ArcCircle> circle;
    for (std::size_t j = 0; j + 2 < n; j += 2) {
        const Point3& a = points[j];
        const Point3& m = points[j + 1];
        const Point3& e = points[j + 2];
        const double wa = weights[j];
        const double wm = weights[j + 1];
        const double we = weights[j + 2];
        if (!(wa > 0.0 && wm > 0.0 && we > 0.0)) return std::nullopt;
        const Vector3 toA = a - m;
        const Vector3 toE = e - m;
        const double legA = toA.length();
        const double legE = toE.length();
        if (!(legA > epsilon) || std::fabs(legA - legE) > epsilon) return std::nullopt;
        const double cosine = std::clamp(dot(toE, toA) / (legE * legA), -1.0, 1.0);
        const double c = std::sqrt((1.0 + cosine) / 2.0);
        const double h = std::sqrt((1.0 - cosine) / 2.0);
        if (!(c > 1e-6 && h > 1e-6)) return std::nullopt;
        if (std::fabs(wm / std::sqrt(wa * we) - h) > 1e-9) return std::nullopt;
        const Point3 centre = m + formUnit(formMidpoint(a, e) - m) * (legA / c);
        const double radius = h * legA / c;
        if (std::fabs((a - centre).length() - radius) > epsilon || std::fabs((e - centre).length() - radius) > epsilon)
            return std::nullopt;
        const Vector3 turn = cross(a - centre, e - centre);
        if (!(turn.length() > 0.0)) return std::nullopt;
        const Direction3 normal(turn);
        const double angle = 2.0 * std::atan2(c, h);
        if (!circle) {
            circle = ArcCircle{centre, normal, Direction3(a - centre), radius, angle};
            continue;
        }
        if ((centre - circle->centre).length() > epsilon || std::fabs(radius - circle->radius) > epsilon ||
            dot(normal, circle->normal) < formParallelDot)
            return std::nullopt;
        circle->angle += angle;
    }
    if (!circle || !(circle->angle < twoPi - 1e-9)) return std::nullopt;
    return circle;
}

std::optional<ArcCircle> circleOfEdgeCurve(const geometry::AnalyticCurve& curve) {
    const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value());
    if (rational == nullptr) return std::nullopt;
    const geometry::BSplineCurve& base = rational->base();
    return circularArcOfSpline(base.controlPoints(), rational->weights(), base.knots(), base.degree());
}

std::optional<RuledArcs> ruledArcSurface(const geometry::AnalyticSurface& surface) {
    const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value());
    if (rational == nullptr || rational->degreeU() != 1 || rational->controlNet().size() != 2 ||
        rational->knotsU().size() != 4)
        return std::nullopt;
    const std::vector<std::vector<double>>& weights = rational->weights();
    if (weights.size() != 2 || weights[0].size() != weights[1].size()) return std::nullopt;
    for (std::size_t i = 0; i < weights[0].size(); ++i)
        if (std::fabs(weights[0][i] - weights[1][i]) > weights[0][i] * 1e-12) return std::nullopt;
    const std::optional<ArcCircle> first =
        circularArcOfSpline(rational->controlNet()[0], weights[0], rational->knotsV(), rational->degreeV());
    const std::optional<ArcCircle> second =
        circularArcOfSpline(rational->controlNet()[1], weights[1], rational->knotsV(), rational->degreeV());
    if (!first || !second || !rowArcsAgree(*first, *second)) return std::nullopt;
    const Vector3 g = second->centre - first->centre;
    const double h = dot(g, first->normal);
    if ((g - first->normal.vector() * h).length() > std::max({1.0, first->radius, second->radius}) * 1e-9)
        return std::nullopt;
    return RuledArcs{first->centre, first->normal, first->xDirection, first->radius, first->angle, second->radius, h};
}

std::optional<AxialFrame> axialFrameOf(const RuledArcs& arcs) {
    const double epsilon = std::max({1.0, arcs.firstRadius, arcs.secondRadius}) * 1e-9;
    const double h = arcs.axialOffset;
    if (std::fabs(h) <= epsilon) return std::nullopt;
    const double growth = arcs.secondRadius - arcs.firstRadius;
    Direction3 axis = arcs.normal;
    Direction3 x = arcs.xDirection;
    double semiAngle = 0.0;
    const bool conical = std::fabs(growth) > epsilon;
    if (conical) {
        semiAngle = std::atan2(std::fabs(growth), std::fabs(h));
        if (h * growth < 0.0) {
            axis = Direction3(-arcs.normal.vector());
            x = Direction3(arcs.xDirection.vector() * std::cos(arcs.angle) +
                           cross(arcs.normal, arcs.xDirection) * std::sin(arcs.angle));
        }
    }
    return AxialFrame{arcs.centre, axis, x, Direction3(cross(axis, x)), arcs.firstRadius, semiAngle, conical};
}

std::optional<RevolvedArcFrame> revolvedArcSurface(const geometry::AnalyticSurface& surface) {
    const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value());
    if (rational == nullptr) return std::nullopt;
    for (bool transposed : {false, true}) {
        if (std::optional<RevolvedArcFrame> frame = revolvedFrameOfRows(rationalRowsOf(*rational, transposed)))
            return frame;
    }
    return std::nullopt;
}

ParameterPoint2 planeCoordinates(const geometry::PlanarSurface& plane, const Point3& point) {
    const Vector3 d = point - plane.placement().origin();
    return ParameterPoint2(dot(d, plane.placement().xDirection()), dot(d, plane.placement().yDirection()));
}

std::optional<std::vector<ParameterPoint2>> projectControlPoints(const geometry::PlanarSurface& plane, double tolerance,
                                                                 std::span<const Point3> points) {
    std::vector<ParameterPoint2> projected;
    projected.reserve(points.size());
    const Vector3 normal = plane.placement().axis();
    for (const Point3& p : points) {
        if (std::fabs(dot(normal, p - plane.placement().origin())) > tolerance * formFineFraction) return std::nullopt;
        projected.push_back(planeCoordinates(plane, p));
    }
    return projected;
}

std::optional<geometry::ParametricCurve> planePCurve(const geometry::AnalyticCurve& curve,
                                                     const geometry::PlanarSurface& plane, double tolerance) {
    const Vector3 n = plane.placement().axis();
    const Point3& o = plane.placement().origin();
    const Vector3 x = plane.placement().xDirection();
    const Vector3 y = plane.placement().yDirection();
    const double epsilon = tolerance * formFineFraction;
    return std::visit(
        [&](const auto& c) -> std::optional<geometry::ParametricCurve> {
            using Kind = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                const Vector3 d = c.direction();
                if (std::fabs(dot(n, c.origin() - o)) > epsilon || std::fabs(dot(n, d)) > 1e-12) return std::nullopt;
                return geometry::ParameterLine(planeCoordinates(plane, c.origin()), {dot(d, x), dot(d, y)}, c.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) {
                const geometry::AxisPlacement3& frame = c.placement();
                if (std::fabs(dot(n, frame.origin() - o)) > epsilon || cross(n, frame.axis()).length() > 1e-12)
                    return std::nullopt;
                const Vector3 cx = frame.xDirection().vector() * c.radius();
                const Vector3 cy = frame.yDirection().vector() * c.radius();
                return geometry::ParameterCircle(planeCoordinates(plane, frame.origin()), {dot(cx, x), dot(cx, y)},
                                                 {dot(cy, x), dot(cy, y)}, c.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
                std::optional<std::vector<ParameterPoint2>> points =
                    projectControlPoints(plane, tolerance, c.controlPoints());
                if (!points) return std::nullopt;
                return geometry::ParameterBSplineCurve(c.degree(), std::move(*points), c.knotValues(),
                                                       c.multiplicities(), c.closed(), c.periodic());
            } else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineCurve>) {
                const geometry::BSplineCurve& base = c.base();
                std::optional<std::vector<ParameterPoint2>> points =
                    projectControlPoints(plane, tolerance, base.controlPoints());
                if (!points) return std::nullopt;
                return geometry::ParameterRationalBSplineCurve(base.degree(), std::move(*points), base.knotValues(),
                                                               base.multiplicities(), c.weights(), base.closed(),
                                                               base.periodic());
            } else {
                return std::nullopt;
            }
        },
        curve.value());
}

std::optional<geometry::ParametricCurve> axialPCurve(const geometry::AnalyticCurve& curve, const AxialFrame& frame,
                                                     double tolerance) {
    const geometry::ParameterDomain domain = curve.domain();
    const double t0 = domain.lower;
    const double t1 = domain.upper;
    const Point3 p0 = curve.pointAt(t0);
    const Point3 p1 = curve.pointAt(t1);
    const double a0 = frame.angleOf(p0);
    const double u0 = angleFromLower(a0, frame.uLower);
    const double z0 = frame.axialCoordinate(p0);
    const double z1 = frame.axialCoordinate(p1);
    const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value());
    const bool straight = std::holds_alternative<geometry::StraightLineCurve>(curve.value()) ||
                          (spline != nullptr && spline->degree() == 1 && spline->controlPoints().size() == 2);
    if (straight) {
        if (!turnsApart(frame.angleOf(p1), a0) || !(t1 > t0)) return std::nullopt;
        const double k = (z1 - z0) / (t1 - t0);
        return geometry::ParameterLine(ParameterPoint2(u0, z0 - k * t0), {0.0, k}, domain);
    }
    const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
    if (circle == nullptr) return std::nullopt;
    const Vector3 circleAxis = circle->placement().axis();
    const double epsilon = tolerance * formFineFraction;
    if (cross(frame.axis, circleAxis).length() > 1e-12 ||
        distanceOffAxis(circle->placement().origin(), frame.origin, frame.axis) > epsilon ||
        std::fabs(z1 - z0) > epsilon)
        return std::nullopt;
    const double g = dot(frame.axis, circleAxis) > 0.0 ? 1.0 : -1.0;
    return geometry::ParameterLine(ParameterPoint2(u0 - g * t0, z0), {g, 0.0}, domain);
}

std::optional<geometry::ParametricCurve> revolvedPCurve(const geometry::AnalyticCurve& curve,
                                                        const RevolvedArcFrame& frame, double tolerance) {
    const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
    if (circle == nullptr) return std::nullopt;
    const geometry::ParameterDomain domain = circle->domain();
    const double t0 = domain.lower;
    const double t1 = domain.upper;
    const Point3 p0 = circle->evaluate(t0).point;
    const Point3 middle = circle->evaluate(safeMidpoint(t0, t1)).point;
    const Vector3 circleAxis = circle->placement().axis();
    const Point3& circleCentre = circle->placement().origin();
    const double epsilon = tolerance * formFineFraction;
    const Vector3 axis = frame.axis;

    if (cross(axis, circleAxis).length() <= 1e-12) {
        // A circle about the axis: one tube angle all round.
        if (distanceOffAxis(circleCentre, frame.centre, axis) > epsilon) return std::nullopt;
        const double v0 = frame.tubeAngleOf(p0);
        const double v1 = frame.tubeAngleOf(circle->evaluate(t1).point);
        if (std::fabs(v1 - v0) * frame.minorRadius > epsilon) return std::nullopt;
        const double g = dot(axis, circleAxis) > 0.0 ? 1.0 : -1.0;
        const double u0 = angleFromLower(frame.angleOf(p0), frame.uLower);
        return geometry::ParameterLine(ParameterPoint2(u0 - g * t0, v0), {g, 0.0}, domain);
    }

    // A meridian: the tube circle in a plane through the axis.
    if (std::fabs(circle->radius() - frame.minorRadius) > epsilon) return std::nullopt;
    const Vector3 d = middle - frame.centre;
    const Vector3 radialVector = d - axis * dot(d, axis);
    if (!(radialVector.length() > 0.0)) return std::nullopt;
    const Vector3 radial = formUnit(radialVector);
    const Point3 tubeCentre = frame.centre + radial * frame.majorRadius;
    if ((circleCentre - tubeCentre).length() > epsilon) return std::nullopt;
    const Vector3 turn = cross(radial, axis);
    if (cross(circleAxis, turn).length() > 1e-12) return std::nullopt;
    const double g = dot(circleAxis, turn) > 0.0 ? 1.0 : -1.0;
    const double u0 = angleFromLower(frame.angleOf(middle), frame.uLower);
    const double v0 = frame.tubeAngleOf(p0);
    return geometry::ParameterLine(ParameterPoint2(u0, v0 - g * t0), {0.0, g}, domain);
}

}  // namespace morvi::topology::freeform_detail
