#include "topology/trims/edge_pcurves.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"

namespace morvi::topology {
namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;
using geometry::Point3;
using geometry::Vector3;

using geometry::twoPi;

struct PlaneFrame {
    Point3 origin;
    Vector3 x;
    Vector3 y;

    ParameterPoint2 parametersOf(const Point3& p) const {
        const Vector3 d = p - origin;
        return ParameterPoint2(geometry::dot(d, x), geometry::dot(d, y));
    }
    ParameterVector2 componentsOf(const Vector3& v) const { return {geometry::dot(v, x), geometry::dot(v, y)}; }
};

std::vector<ParameterPoint2> mappedControls(const std::vector<Point3>& points, const PlaneFrame& frame) {
    std::vector<ParameterPoint2> result;
    result.reserve(points.size());
    for (const Point3& p : points) result.push_back(frame.parametersOf(p));
    return result;
}

// Radius (or semi-axis) times a direction; Vector3 refuses a non-finite one.
Vector3 scaledDirection(const geometry::Direction3& d, double s) { return d.vector() * s; }

std::optional<geometry::ParametricCurve> planarBasis(const geometry::TrimmedCurveBasis& basis, const PlaneFrame& frame);

std::optional<geometry::ParametricCurve> planarLine(const geometry::StraightLineCurve& line, const PlaneFrame& frame) {
    return geometry::ParameterLine(frame.parametersOf(line.origin()), frame.componentsOf(line.direction().vector()),
                                   line.domain());
}

std::optional<geometry::ParametricCurve> planarCircle(const geometry::CircularCurve& circle, const PlaneFrame& frame) {
    const geometry::AxisPlacement3& placement = circle.placement();
    return geometry::ParameterCircle(frame.parametersOf(placement.origin()),
                                     frame.componentsOf(scaledDirection(placement.xDirection(), circle.radius())),
                                     frame.componentsOf(scaledDirection(placement.yDirection(), circle.radius())),
                                     circle.domain());
}

std::optional<geometry::ParametricCurve> planarEllipse(const geometry::EllipticalCurve& ellipse,
                                                       const PlaneFrame& frame) {
    if (!kernelContext().ellipticalSecondRun) return std::nullopt;
    const geometry::AxisPlacement3& placement = ellipse.placement();
    return geometry::ParameterEllipse(frame.parametersOf(placement.origin()),
                                      frame.componentsOf(scaledDirection(placement.xDirection(), ellipse.semiAxisX())),
                                      frame.componentsOf(scaledDirection(placement.yDirection(), ellipse.semiAxisY())),
                                      ellipse.domain());
}

std::optional<geometry::ParametricCurve> planarSpline(const geometry::BSplineCurve& spline, const PlaneFrame& frame) {
    return geometry::ParameterBSplineCurve(spline.degree(), mappedControls(spline.controlPoints(), frame),
                                           spline.knotValues(), spline.multiplicities(), spline.closed(),
                                           spline.periodic());
}

std::optional<geometry::ParametricCurve> planarBasis(const geometry::TrimmedCurveBasis& basis,
                                                     const PlaneFrame& frame) {
    return std::visit(
        [&](const auto& b) -> std::optional<geometry::ParametricCurve> {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, geometry::StraightLineCurve>) return planarLine(b, frame);
            if constexpr (std::is_same_v<T, geometry::CircularCurve>) return planarCircle(b, frame);
            if constexpr (std::is_same_v<T, geometry::EllipticalCurve>) return planarEllipse(b, frame);
            if constexpr (std::is_same_v<T, geometry::BSplineCurve>) return planarSpline(b, frame);
        },
        basis);
}

ParameterVector2 rotatedAxisA(const ParameterVector2& a, const ParameterVector2& b, double s) {
    const double c = std::cos(s);
    const double n = std::sin(s);
    return {c * a.u + n * b.u, c * a.v + n * b.v};
}
ParameterVector2 rotatedAxisB(const ParameterVector2& a, const ParameterVector2& b, double s) {
    const double c = std::cos(s);
    const double n = std::sin(s);
    return {n * a.u - c * b.u, n * a.v - c * b.v};
}

template <class Spline>
std::vector<double> reflectedKnots(const Spline& spline, double s) {
    std::vector<double> knots;
    for (auto it = spline.knotValues().rbegin(); it != spline.knotValues().rend(); ++it) knots.push_back(s - *it);
    return knots;
}

template <class T>
std::vector<T> reversed(const std::vector<T>& values) {
    return {values.rbegin(), values.rend()};
}

// Rounds halves away from zero, as std::round does.
double branchShift(double reference, double angle) { return twoPi * std::round((reference - angle) / twoPi); }

}  // namespace

std::optional<geometry::ParametricCurve> planarPCurve(const geometry::AnalyticCurve& curve,
                                                      const geometry::PlanarSurface& plane) {
    const geometry::AxisPlacement3& placement = plane.placement();
    const PlaneFrame frame{placement.origin(), placement.xDirection().vector(), placement.yDirection().vector()};
    return std::visit(
        [&](const auto& c) -> std::optional<geometry::ParametricCurve> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, geometry::StraightLineCurve>) return planarLine(c, frame);
            if constexpr (std::is_same_v<T, geometry::CircularCurve>) return planarCircle(c, frame);
            if constexpr (std::is_same_v<T, geometry::EllipticalCurve>) return planarEllipse(c, frame);
            if constexpr (std::is_same_v<T, geometry::BSplineCurve>) return planarSpline(c, frame);
            if constexpr (std::is_same_v<T, geometry::RationalBSplineCurve>) {
                const geometry::BSplineCurve& base = c.base();
                return geometry::ParameterRationalBSplineCurve(
                    base.degree(), mappedControls(base.controlPoints(), frame), base.knotValues(),
                    base.multiplicities(), c.weights(), base.closed(), base.periodic());
            }
            if constexpr (std::is_same_v<T, geometry::TrimmedCurve>) {
                std::optional<geometry::ParametricCurve> mapped = planarBasis(c.basis(), frame);
                if (!mapped || c.sameSense()) return mapped;
                return reversedPCurve(*mapped, c.trim().lower + c.trim().upper);
            }
        },
        curve.value());
}

geometry::ParametricCurve reversedPCurve(const geometry::ParametricCurve& curve, double s) {
    return std::visit(
        [&](const auto& p) -> geometry::ParametricCurve {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, geometry::ParameterLine>) {
                const ParameterVector2& d = p.direction();
                return geometry::ParameterLine(ParameterPoint2(p.origin().u + s * d.u, p.origin().v + s * d.v),
                                               {-d.u, -d.v}, p.domain());
            } else if constexpr (std::is_same_v<T, geometry::ParameterBSplineCurve>) {
                return geometry::ParameterBSplineCurve(p.degree(), reversed(p.controlPoints()), reflectedKnots(p, s),
                                                       reversed(p.multiplicities()), p.closed(), p.periodic());
            } else if constexpr (std::is_same_v<T, geometry::ParameterRationalBSplineCurve>) {
                const geometry::ParameterBSplineCurve& n = p.numerator();
                return geometry::ParameterRationalBSplineCurve(n.degree(), reversed(p.controlPoints()),
                                                               reflectedKnots(n, s), reversed(n.multiplicities()),
                                                               reversed(p.weights()), n.closed(), n.periodic());
            } else {
                return T(p.centre(), rotatedAxisA(p.xAxis(), p.yAxis(), s), rotatedAxisB(p.xAxis(), p.yAxis(), s),
                         p.domain());
            }
        },
        curve.value());
}

std::optional<geometry::ParametricCurve> cylindricalPCurve(const geometry::AnalyticCurve& curve,
                                                           const geometry::CylindricalSurface& cylinder, bool sameSense,
                                                           const std::optional<ParameterPoint2>& previousEnd,
                                                           double projectionErrorBudget) {
    const geometry::AxisPlacement3& placement = cylinder.placement();
    const Point3 origin = placement.origin();
    const Vector3 axis = placement.axis().vector();
    const Vector3 refX = placement.xDirection().vector();
    const Vector3 refY = placement.yDirection().vector();
    const double radius = cylinder.radius();

    const geometry::ParameterDomain domain = curve.domain();
    const double t0 = domain.lower;
    const double t1 = domain.upper;
    const double tm = (t0 + t1) / 2.0;
    const geometry::CurveEvaluation middle = curve.evaluate(tm);
    const Vector3 d = middle.point - origin;
    const double h = geometry::dot(axis, d);
    const Vector3 radial = d - axis * h;
    const double radialLength = radial.length();
    const double tolerance = std::max({1.0, radius, radialLength}) * 0x1p-44 + projectionErrorBudget;

    // Unwrap a trimmed basis; only line and circle bases qualify.
    const geometry::StraightLineCurve* line = std::get_if<geometry::StraightLineCurve>(&curve.value());
    const geometry::CircularCurve* circle = std::get_if<geometry::CircularCurve>(&curve.value());
    bool reversedCircle = false;
    double reflection = 0.0;
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value())) {
        line = std::get_if<geometry::StraightLineCurve>(&trimmed->basis());
        circle = std::get_if<geometry::CircularCurve>(&trimmed->basis());
        reversedCircle = circle != nullptr && !trimmed->sameSense();
        reflection = trimmed->trim().lower + trimmed->trim().upper;
    }

    double omega = 0.0;
    double axialRate = 0.0;
    double h0 = 0.0;
    Vector3 centre(0.0, 0.0, 0.0);
    Vector3 a(0.0, 0.0, 0.0);
    Vector3 b(0.0, 0.0, 0.0);
    if (line != nullptr) {
        if (geometry::cross(line->direction().vector(), axis).length() > 1e-12) return std::nullopt;
        if (std::fabs(radialLength - radius) > tolerance) return std::nullopt;
        axialRate = geometry::dot(axis, middle.derivative);
        h0 = h - axialRate * tm;
    } else if (circle != nullptr) {
        const geometry::AxisPlacement3& cp = circle->placement();
        if (geometry::cross(cp.axis().vector(), axis).length() > 1e-12) return std::nullopt;
        const Vector3 c = cp.origin() - origin;
        const Vector3 offAxis = c - axis * geometry::dot(axis, c);
        if (offAxis.length() > tolerance) return std::nullopt;
        if (std::fabs(circle->radius() - radius) > tolerance) return std::nullopt;
        omega = geometry::dot(geometry::cross(radial, middle.derivative), axis) >= 0.0 ? 1.0 : -1.0;
        centre = c;
        a = cp.xDirection().vector() * circle->radius();
        b = cp.yDirection().vector() * circle->radius();
        if (reversedCircle) {
            const double cs = std::cos(reflection);
            const double sn = std::sin(reflection);
            const Vector3 ra = a * cs + b * sn;
            const Vector3 rb = a * sn - b * cs;
            a = ra;
            b = rb;
        }
        h0 = geometry::dot(axis, c);
    } else {
        return std::nullopt;
    }

    const double thetaM = std::atan2(geometry::dot(radial, refY), geometry::dot(radial, refX));
    double theta0 = thetaM - omega * tm;
    const geometry::ParameterDomain angles = cylinder.domain().u;
    const double reference = previousEnd ? previousEnd->u : (angles.lower + angles.upper) / 2.0;
    const double tr = previousEnd ? (sameSense ? t0 : t1) : tm;
    theta0 += branchShift(reference, theta0 + omega * tr);
    const double startAngle = theta0 + omega * t0;
    const double endAngle = theta0 + omega * t1;
    const auto inDomain = [&](double angle) { return angle >= angles.lower - 1e-12 && angle <= angles.upper + 1e-12; };
    if (!inDomain(startAngle) || !inDomain(endAngle)) return std::nullopt;

    const Vector3 radialAt0 = (refX * std::cos(theta0) + refY * std::sin(theta0)) * radius;
    if (circle != nullptr) {
        const Vector3 q = axis * h0;
        const Vector3 aPrime = radialAt0;
        const Vector3 bPrime = (refX * -std::sin(theta0) + refY * std::cos(theta0)) * (radius * omega);
        const double mismatch = (q - centre).length() + (aPrime - a).length() + (bPrime - b).length();
        if (!(mismatch <= tolerance)) return std::nullopt;
    } else {
        for (double t : {t0, t1}) {
            const Point3 expected = origin + axis * (h0 + axialRate * t) + radialAt0;
            if (!((curve.evaluate(t).point - expected).length() <= tolerance)) return std::nullopt;
        }
    }
    return geometry::ParameterLine(ParameterPoint2(theta0, h0), {omega, axialRate}, domain);
}

}  // namespace morvi::topology
