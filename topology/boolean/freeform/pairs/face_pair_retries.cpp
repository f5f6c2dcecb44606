#include "topology/boolean/freeform/pairs/face_pair_retries.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <variant>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/pcurves/parameter_circle.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;
using geometry::Point3;
using geometry::Vector3;

constexpr double wideningFraction = 0.0477;
constexpr double hullMarginFraction = 0.2477;
constexpr double circleCoincidence = 1e-9;
constexpr double boundShrink = 1e-4;

bool isStopCode(const std::string& code) { return code == "union_budget" || code == "union_cancelled"; }

bool sameDomain(const geometry::SurfaceParameterDomain& a, const geometry::SurfaceParameterDomain& b) {
    return a.u.lower == b.u.lower && a.u.upper == b.u.upper && a.v.lower == b.v.lower && a.v.upper == b.v.upper;
}

const geometry::ControlNet* splineNet(const geometry::AnalyticSurface& surface) {
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value())) return &spline->controlNet();
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value())) {
        for (const auto& row : rational->weights())
            for (const double w : row)
                if (!(w > 0.0)) return nullptr;
        return &rational->controlNet();
    }
    return nullptr;
}

// Rounds to the nearest integer, halves away from zero.
double roundHalfAway(double x) { return std::round(x); }

}  // namespace

geometry::SurfaceParameterDomain enlargedFaceDomain(const Engine& engine, std::size_t face) {
    const geometry::SurfaceParameterDomain own = engine.faces.at(face).window;
    const geometry::AnalyticSurface* surface = engine.faceSurface(face);
    if (surface == nullptr) return own;
    const double e = wideningFraction * (own.u.upper - own.u.lower);
    const double f = wideningFraction * (own.v.upper - own.v.lower);
    geometry::SurfaceParameterDomain wide{{own.u.lower - e, own.u.upper + e}, {own.v.lower - f, own.v.upper + f}};
    if (surface->kind() == geometry::SurfaceKind::planar) return wide;
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
        const geometry::SurfaceParameterDomain& limit = cylinder->domain();
        wide.u.lower = std::max(wide.u.lower, limit.u.lower);
        wide.u.upper = std::min(wide.u.upper, limit.u.upper);
        wide.v.lower = std::max(wide.v.lower, limit.v.lower);
        wide.v.upper = std::min(wide.v.upper, limit.v.upper);
        return wide;
    }
    return own;
}

std::optional<geometry::SurfaceParameterDomain> narrowCylinderDomain(const geometry::CylindricalSurface& cylinder,
                                                                     const geometry::SurfaceParameterDomain& domain,
                                                                     const geometry::AnalyticSurface& other,
                                                                     double tolerance) {
    const geometry::ControlNet* net = splineNet(other);
    if (net == nullptr || net->empty() || net->front().empty()) return domain;
    const geometry::AxisPlacement3& frame = cylinder.placement();
    const Vector3 axis = frame.axis().vector();
    const Vector3 xDir = frame.xDirection().vector();
    const Vector3 yDir = frame.yDirection().vector();
    double wMin = std::numeric_limits<double>::infinity();
    double wMax = -std::numeric_limits<double>::infinity();
    double rhoMax = 0.0;
    bool onAxis = false;
    Vector3 sum{0.0, 0.0, 0.0};
    std::vector<Vector3> radials;
    for (const auto& row : *net) {
        for (const Point3& q : row) {
            const Vector3 d = q - frame.origin();
            const double w = dot(d, axis);
            const Vector3 rad = d - axis * w;
            const double rho = rad.length();
            wMin = std::min(wMin, w);
            wMax = std::max(wMax, w);
            rhoMax = std::max(rhoMax, rho);
            radials.push_back(rad);
            if (rho <= tolerance) {
                onAxis = true;
            } else {
                sum = sum + rad / rho;
            }
        }
    }
    if (rhoMax < cylinder.radius() - tolerance) return std::nullopt;
    const double axialMargin = std::max((wMax - wMin) * hullMarginFraction, 16.0 * tolerance);
    geometry::SurfaceParameterDomain narrowed = domain;
    narrowed.v.lower = std::max(wMin - axialMargin, domain.v.lower);
    narrowed.v.upper = std::min(wMax + axialMargin, domain.v.upper);
    if (!(narrowed.v.upper > narrowed.v.lower)) return std::nullopt;
    if (onAxis || sum.length() == 0.0) return narrowed;

    const Vector3 m = sum / sum.length();
    const double lead = std::atan2(dot(m, yDir), dot(m, xDir));
    double aMin = std::numeric_limits<double>::infinity();
    double aMax = -std::numeric_limits<double>::infinity();
    for (const Vector3& rad : radials) {
        if (!(0.001 * rad.length() < dot(rad, m))) return narrowed;
        double alpha = std::atan2(dot(rad, yDir), dot(rad, xDir)) - lead;
        while (alpha > std::numbers::pi) alpha -= geometry::twoPi;
        while (alpha < -std::numbers::pi) alpha += geometry::twoPi;
        aMin = std::min(aMin, alpha);
        aMax = std::max(aMax, alpha);
    }
    const double angularMargin = std::max((aMax - aMin) * hullMarginFraction, 16.0 * tolerance / cylinder.radius());
    const double lo = aMin + lead - angularMargin;
    const double hi = aMax + lead + angularMargin;
    int count = 0;
    geometry::ParameterDomain found{};
    for (int k = -2; k <= 2; ++k) {
        const geometry::ParameterDomain candidate{std::max(lo + geometry::twoPi * k, domain.u.lower),
                                                  std::min(hi + geometry::twoPi * k, domain.u.upper)};
        if (!(candidate.upper > candidate.lower)) continue;
        ++count;
        found = candidate;
    }
    if (count == 0) return std::nullopt;
    if (count == 1) narrowed.u = found;
    return narrowed;
}

std::optional<geometry::ParametricCurve> simplePCurveReplacement(const geometry::ParametricCurve& curve,
                                                                 double deviation) {
    const geometry::ParameterDomain range = curve.domain();
    const double d = range.lower;
    const double c = range.upper;
    if (!(c - d > 0.0)) return std::nullopt;
    // Exact at both ends: d + (c - d) may round past c, which the p-curve
    // refuses as outside its domain.
    auto at = [&](int i) { return exactLerp(d, c, i / 8.0); };
    auto pointAt = [&](double t) { return curve.evaluate(t).point; };

    const ParameterPoint2 start = pointAt(d);
    const ParameterPoint2 end = pointAt(c);
    const ParameterVector2 slope{(end.u - start.u) / (c - d), (end.v - start.v) / (c - d)};
    if (slope.u != 0.0 || slope.v != 0.0) {
        bool close = true;
        for (int i = 0; i <= 8 && close; ++i) {
            const double t = at(i);
            const ParameterPoint2 line{start.u + slope.u * (t - d), start.v + slope.v * (t - d)};
            close = distance2d(pointAt(t), line) <= deviation;
        }
        // The line's parameter counts from 0, not from d.
        const ParameterPoint2 origin{start.u - slope.u * d, start.v - slope.v * d};
        if (close) return geometry::ParametricCurve(geometry::ParameterLine(origin, slope, range));
    }

    // The circle through the points at 0, 1/3 and 2/3 of the range.
    const ParameterPoint2 q0 = start;
    const ParameterPoint2 q1 = pointAt(d + (c - d) / 3.0);
    const ParameterPoint2 q2 = pointAt(d + 2.0 * (c - d) / 3.0);
    const double det = 2.0 * ((q1.u - q0.u) * (q2.v - q0.v) - (q1.v - q0.v) * (q2.u - q0.u));
    if (det == 0.0) return std::nullopt;
    const double b1 = (q1.u * q1.u - q0.u * q0.u) + (q1.v * q1.v - q0.v * q0.v);
    const double b2 = (q2.u * q2.u - q0.u * q0.u) + (q2.v * q2.v - q0.v * q0.v);
    const ParameterPoint2 centre{(b1 * (q2.v - q0.v) - b2 * (q1.v - q0.v)) / det,
                                 (b2 * (q1.u - q0.u) - b1 * (q2.u - q0.u)) / det};
    const double radius = distance2d(q0, centre);
    const ParameterVector2 derivative = curve.evaluate(d).derivative;
    const double turn = (q0.u - centre.u) * derivative.v - (q0.v - centre.v) * derivative.u;
    if (radius == 0.0 || turn == 0.0) return std::nullopt;
    const double sense = turn > 0.0 ? 1.0 : -1.0;
    const double phase = std::atan2(q0.v - centre.v, q0.u - centre.u) - sense * d;
    for (int i = 0; i <= 8; ++i) {
        const double t = at(i);
        const ParameterPoint2 onCircle{centre.u + radius * std::cos(phase + sense * t),
                                       centre.v + radius * std::sin(phase + sense * t)};
        if (distance2d(pointAt(t), onCircle) > deviation) return std::nullopt;
    }
    const ParameterVector2 xAxis{radius * std::cos(phase), radius * std::sin(phase)};
    const ParameterVector2 yAxis{sense * -radius * std::sin(phase), sense * radius * std::cos(phase)};
    return geometry::ParametricCurve(geometry::ParameterCircle(centre, xAxis, yAxis, range));
}

std::optional<std::pair<geometry::SurfaceParameterDomain, geometry::SurfaceParameterDomain>> Engine::edgeCircleDomains(
    std::size_t faceA, std::size_t faceB) {
    for (const auto& [p, t] : {std::pair{faceA, faceB}, std::pair{faceB, faceA}}) {
        const geometry::PlanarSurface* plane = facePlane(p);
        const geometry::AnalyticSurface* other = faceSurface(t);
        const auto* torus = other != nullptr ? std::get_if<geometry::ToroidalSurface>(&other->value()) : nullptr;
        if (plane == nullptr || torus == nullptr) continue;
        const Vector3 n = plane->placement().axis().vector();
        const Vector3 a = torus->placement().axis().vector();
        if (cross(n, a).length() > 1e-12) continue;
        const double f = dot(n, plane->placement().origin() - torus->placement().origin()) / dot(n, a);
        const double r = torus->minorRadius();
        if (!(r > std::fabs(f))) continue;

        geometry::ParameterDomain range = faces.at(t).window.v;
        const double v0 = range.lower;
        const double v1 = range.upper;
        bool moved = false;
        const double phi0 = std::asin(f / r);
        for (const double phi : {phi0, std::numbers::pi - phi0}) {
            double angle = phi + geometry::twoPi * roundHalfAway((v0 - phi) / geometry::twoPi);
            for (const double shift : {0.0, geometry::twoPi}) {
                angle += shift;
                const bool atLower = std::fabs(angle - v0) <= circleCoincidence;
                const bool atUpper = std::fabs(angle - v1) <= circleCoincidence;
                if (!atLower && !atUpper) continue;
                const Point3 centre = torus->placement().origin() + a * f;
                const double rho = torus->majorRadius() + r * std::cos(angle);
                const Vector3 xDir = torus->placement().xDirection().vector();
                const Vector3 yDir = torus->placement().yDirection().vector();
                for (int j = 0; j < 128; ++j) {
                    throwIfStopped();
                    const double theta = j * geometry::twoPi / 128.0;
                    const Point3 q = centre + (xDir * std::cos(theta) + yDir * std::sin(theta)) * rho;
                    const Vector3 offset = q - plane->placement().origin();
                    const geometry::ParameterPoint2 uv{dot(offset, plane->placement().xDirection().vector()),
                                                       dot(offset, plane->placement().yDirection().vector())};
                    if (classifyFacePoint(p, uv).location == geometry::TrimLocation::inside) return std::nullopt;
                }
                if (atLower) {
                    range.lower = v0 + boundShrink;
                } else {
                    range.upper = v1 - boundShrink;
                }
                moved = true;
            }
        }
        if (!moved || !(range.upper > range.lower)) continue;
        geometry::SurfaceParameterDomain shrunk = faces.at(t).window;
        shrunk.v = range;
        const geometry::SurfaceParameterDomain own = faces.at(p).window;
        return p == faceA ? std::pair{own, shrunk} : std::pair{shrunk, own};
    }
    return std::nullopt;
}

PairIntersection Engine::computePair(std::size_t faceA, std::size_t faceB) {
    const geometry::SurfaceParameterDomain ownA = faces.at(faceA).window;
    const geometry::SurfaceParameterDomain ownB = faces.at(faceB).window;
    try {
        return computePairOver(faceA, faceB, ownA, ownB);
    } catch (const Failure& failure) {
        if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarPairSampling) &&
            !isStopCode(failure.code) && !stopRequested()) {
            if (const auto domains = edgeCircleDomains(faceA, faceB))
                return computePairOver(faceA, faceB, domains->first, domains->second);
        }
        if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformWidenedPairRetry)) throw;
        const std::string message = failure.what();
        if (isStopCode(failure.code) || (message.size() > 5 && message.find("budget") != std::string::npos)) throw;
        if (stopRequested()) throw;
        const bool predicateHolds = separatedNeighbourPair(faceA, faceB) || separatedFaceBounds(faceA, faceB) ||
                                    contactCoversPair(faceA, faceB) ||
                                    (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarPairSampling) &&
                                     (planeSeparatesPair(faceA, faceB) || meetsOutsideOwnTrims(faceA, faceB)));
        if (failure.code != "union_intersection_cover" && predicateHolds) throw;
        const geometry::SurfaceParameterDomain wideA = enlargedFaceDomain(*this, faceA);
        const geometry::SurfaceParameterDomain wideB = enlargedFaceDomain(*this, faceB);
        if (sameDomain(wideA, ownA) && sameDomain(wideB, ownB)) throw;
        return computePairOver(faceA, faceB, wideA, wideB);
    }
}

}  // namespace morvi::topology::freeform_detail
