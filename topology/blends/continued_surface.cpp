#include "topology/blends/continued_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

// Millimetres an axial surface grows by, and the most a profile end grows.
constexpr double axialGrowth = 1000.0;
constexpr double profileGrowth = 50.0;
constexpr int curvedLengthSteps = 64;

struct ProfileEnd {
    ParameterPoint2 point;
    ParameterVector2 derivative;
    ParameterVector2 second{0.0, 0.0};
};

double vectorLength(const ParameterVector2& v) { return std::hypot(v.u, v.v); }

// Stops where the tangent would have halved the radius.
double straightLength(const ProfileEnd& end, double outward) {
    const double e = vectorLength(end.derivative);
    if (!(e > 0)) return 0.0;
    const double d = outward * end.derivative.u;
    if (d < 0) return std::min(0.5 * end.point.u / (-d / e), profileGrowth) / e;
    return profileGrowth / e;
}

// `end.derivative` points outward here.
double curvedLength(const ProfileEnd& end) {
    const double c = vectorLength(end.derivative);
    if (!(c > 0)) return 0.0;
    const double step = (profileGrowth / c) / curvedLengthSteps;
    for (int i = 1; i <= curvedLengthSteps; ++i) {
        const double f = i * step;
        if (end.point.u + end.derivative.u * f + 0.5 * end.second.u * f * f < 0.5 * end.point.u) return (i - 1) * step;
    }
    return profileGrowth / c;
}

struct ProfileData {
    std::uint32_t degree;
    std::vector<ParameterPoint2> points;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
};

// The Bernstein coefficients of p + s L d + (s L)^2 a / 2 for s in [0, 1],
// without the first.
std::vector<ParameterPoint2> continuationPoints(const ParameterPoint2& p, const ParameterVector2& d,
                                                const ParameterVector2& a, double length, std::uint32_t n) {
    std::vector<ParameterPoint2> points;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const double linear = length * i / n;
        const double quadratic = n > 1 ? (double(i) * (i - 1) / (double(n) * (n - 1))) * (length * length / 2) : 0.0;
        points.emplace_back(p.u + linear * d.u + quadratic * a.u, p.v + linear * d.v + quadratic * a.v);
    }
    return points;
}

void appendEnd(ProfileData& data, const std::vector<ParameterPoint2>& added, double knot) {
    data.points.insert(data.points.end(), added.begin(), added.end());
    data.multiplicities.back() = data.degree;
    data.knotValues.push_back(knot);
    data.multiplicities.push_back(data.degree + 1);
}

void prependEnd(ProfileData& data, const std::vector<ParameterPoint2>& added, double knot) {
    data.points.insert(data.points.begin(), added.rbegin(), added.rend());
    data.multiplicities.front() = data.degree;
    data.knotValues.insert(data.knotValues.begin(), knot);
    data.multiplicities.insert(data.multiplicities.begin(), data.degree + 1);
}

std::optional<geometry::AnalyticSurface> continuedRevolution(const geometry::RevolutionSurface& surface,
                                                             bool followCurvature) {
    const auto* profile = std::get_if<geometry::ParameterBSplineCurve>(&surface.profile().value());
    if (profile == nullptr) return std::nullopt;
    const std::uint32_t n = profile->degree();
    if (followCurvature && n < 2) return std::nullopt;
    const double c0 = profile->domain().lower;
    const double c1 = profile->domain().upper;
    const geometry::ParameterCurveEvaluation at0 = profile->evaluate(c0);
    const geometry::ParameterCurveEvaluation at1 = profile->evaluate(c1);
    ProfileData data{n, profile->controlPoints(), profile->knotValues(), profile->multiplicities()};
    geometry::SurfaceParameterDomain domain = surface.domain();
    if (!followCurvature) {
        const double g = straightLength({at1.point, at1.derivative}, 1.0);
        const double m = straightLength({at0.point, at0.derivative}, -1.0);
        const ParameterVector2 none{0.0, 0.0};
        const ParameterVector2 backwards{-at0.derivative.u, -at0.derivative.v};
        if (g > 0) appendEnd(data, continuationPoints(data.points.back(), at1.derivative, none, g, n), c1 + g);
        if (m > 0) prependEnd(data, continuationPoints(data.points.front(), backwards, none, m, n), c0 - m);
        if (c0 >= domain.v.lower) domain.v.lower -= m;
        if (c1 <= domain.v.upper) domain.v.upper += g;
    } else {
        const double delta = (c1 - c0) * 1e-5;
        const ParameterVector2 before = profile->evaluate(c1 - delta).derivative;
        const ParameterVector2 after = profile->evaluate(c0 + delta).derivative;
        const ParameterVector2 a1{(at1.derivative.u - before.u) / delta, (at1.derivative.v - before.v) / delta};
        const ParameterVector2 a0{(after.u - at0.derivative.u) / delta, (after.v - at0.derivative.v) / delta};
        const ParameterVector2 backwards{-at0.derivative.u, -at0.derivative.v};
        const double w = curvedLength({at1.point, at1.derivative, a1});
        const double e = curvedLength({at0.point, backwards, a0});
        if (w > 0) appendEnd(data, continuationPoints(at1.point, at1.derivative, a1, w, n), c1 + w);
        if (e > 0) prependEnd(data, continuationPoints(at0.point, backwards, a0, e, n), c0 - e);
        domain.v = {c0 - e, c1 + w};
    }
    try {
        geometry::ParameterBSplineCurve longer(n, std::move(data.points), std::move(data.knotValues),
                                               std::move(data.multiplicities), false, false);
        return geometry::RevolutionSurface(surface.id(), surface.placement(), std::move(longer), domain);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

geometry::AnalyticSurface continuedSurface(const geometry::AnalyticSurface& surface, bool followCurvature) {
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
        geometry::SurfaceParameterDomain domain = cylinder->domain();
        domain.v = {domain.v.lower - axialGrowth, domain.v.upper + axialGrowth};
        return geometry::CylindricalSurface(cylinder->id(), cylinder->placement(), cylinder->radius(), domain);
    }
    if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value())) {
        geometry::SurfaceParameterDomain domain = cone->domain();
        const double apex = -cone->referenceRadius() / std::sin(cone->semiAngle());
        // Never reaches the apex.
        domain.v = {std::max(domain.v.lower - axialGrowth, apex + 0.001 * (domain.v.lower - apex)),
                    domain.v.upper + axialGrowth};
        return geometry::ConicalSurface(cone->id(), cone->placement(), cone->referenceRadius(), cone->semiAngle(),
                                        domain);
    }
    if (const auto* revolution = std::get_if<geometry::RevolutionSurface>(&surface.value())) {
        std::optional<geometry::AnalyticSurface> continued = continuedRevolution(*revolution, followCurvature);
        if (continued) return *continued;
    }
    return surface;
}

}  // namespace morvi::topology::edge_blend_detail
