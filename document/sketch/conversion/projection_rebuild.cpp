#include "document/sketch/conversion/projection_rebuild.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/conversion/require_condition.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

constexpr double goldenRatio = 0.6180339887498949;

ParameterPoint2 planar(const geometry::Point3& p) { return ParameterPoint2(p.x(), p.y()); }
ParameterVector2 planar(const geometry::Vector3& v) { return {v.x(), v.y()}; }

double dot2(const ParameterVector2& a, const ParameterVector2& b) { return a.u * b.u + a.v * b.v; }
double cross2(const ParameterVector2& a, const ParameterVector2& b) { return a.u * b.v - a.v * b.u; }

ParameterPoint2 onConic(const ParameterPoint2& c, const ParameterVector2& f, const ParameterVector2& s, double theta) {
    return ParameterPoint2(c.u + std::cos(theta) * f.u + std::sin(theta) * s.u,
                           c.v + std::cos(theta) * f.v + std::sin(theta) * s.v);
}

ParameterPoint2 along(const ParameterPoint2& base, const ParameterVector2& d, double s) {
    return ParameterPoint2(base.u + s * d.u, base.v + s * d.v);
}

// The projection of a conic seen edge-on: the extent along m, found from the
// ends and every extreme the range passes.
SketchEntity edgeOnConic(const Projection& projection, const ParameterPoint2& c, const ParameterVector2& f,
                         const ParameterVector2& s, const ParameterVector2& m, const ParameterPoint2& p0,
                         const ParameterPoint2& p1, double tolerance) {
    const double theta0 = projection.startAngle;
    const double theta1 = projection.startAngle + projection.sweep;
    const double x = dot2(f, m);
    const double y = dot2(s, m);
    const auto sigma = [x, y](double theta) { return x * std::cos(theta) + y * std::sin(theta); };
    const double low = std::min(theta0, theta1);
    const double high = std::max(theta0, theta1);
    double lo = std::min(sigma(low), sigma(high));
    double hi = std::max(sigma(low), sigma(high));
    bool foldsBack = projection.closed;
    const double phi = std::atan2(y, x);
    for (double theta = std::ceil((low - phi) / std::numbers::pi) * std::numbers::pi + phi; theta < high;
         theta += std::numbers::pi) {
        if (!(theta > low + 1e-12 && theta < high - 1e-12)) continue;
        lo = std::min(lo, sigma(theta));
        hi = std::max(hi, sigma(theta));
        foldsBack = true;
    }
    return projectedSegmentEntity(c, m, lo, hi, p0, p1, foldsBack, tolerance);
}

// Golden-section search for the extreme of sigma bracketed by [a, b]; the
// value at the final bracket's middle.
template <class Sigma>
double refineExtreme(const Sigma& sigma, double a, double b, bool maximum) {
    const auto better = [maximum](double p, double q) { return maximum ? p > q : p < q; };
    double c = b - goldenRatio * (b - a);
    double d = a + goldenRatio * (b - a);
    for (int step = 0; step < 80 && b - a > 1e-14; ++step) {
        if (better(sigma(c), sigma(d))) {
            b = d;
        } else {
            a = c;
        }
        c = b - goldenRatio * (b - a);
        d = a + goldenRatio * (b - a);
    }
    return sigma((a + b) / 2.0);
}

}  // namespace

SketchEntity approximateProjection(const Projection& projection, double tolerance) {
    switch (projection.kind) {
        case ProjectionKind::point:
            return SketchPointEntity{{}, planar(projection.start), false};
        case ProjectionKind::segment: {
            const ParameterPoint2 a = planar(projection.start);
            const ParameterPoint2 b = planar(projection.end);
            if (std::hypot(b.u - a.u, b.v - a.v) > tolerance) return SketchLineEntity{{}, a, b, false};
            return SketchPointEntity{{}, ParameterPoint2((a.u + b.u) / 2.0, (a.v + b.v) / 2.0), false};
        }
        case ProjectionKind::conic:
            return projectedConicEntity(projection, tolerance);
        case ProjectionKind::controlPolygon:
            return projectedSplineEntity(projection, tolerance);
    }
    throw std::invalid_argument("unsupported_conversion_curve");
}

SketchEntity projectedConicEntity(const Projection& projection, double tolerance) {
    const ParameterPoint2 c = planar(projection.start);
    const ParameterVector2 f = planar(projection.firstAxis);
    const ParameterVector2 s = planar(projection.secondAxis);
    const double xx = f.u * f.u + s.u * s.u;
    const double yy = f.v * f.v + s.v * s.v;
    const double xy = f.u * f.v + s.u * s.v;
    const double mean = (xx + yy) / 2.0;
    const double delta = std::hypot((xx - yy) / 2.0, xy);
    const double major = std::sqrt(mean + delta);
    const double minor = std::sqrt(std::max(mean - delta, 0.0));
    ParameterVector2 m{0.0, 1.0};
    if (std::fabs(xy) > 1e-300) {
        const ParameterVector2 raw{mean + delta - yy, xy};
        m = raw / std::hypot(raw.u, raw.v);
    } else if (xx >= yy) {
        m = {1.0, 0.0};
    }
    (void)ParameterPoint2(m.u, m.v);  // refuses a direction that is not finite
    const ParameterVector2 mPerp{-m.v, m.u};
    const double theta0 = projection.startAngle;
    const double theta1 = projection.startAngle + projection.sweep;
    const ParameterPoint2 p0 = onConic(c, f, s, theta0);
    const ParameterPoint2 p1 = onConic(c, f, s, theta1);
    if (minor <= tolerance) return edgeOnConic(projection, c, f, s, m, p0, p1, tolerance);
    const double sense = cross2(f, s) >= 0.0 ? 1.0 : -1.0;
    if (major - minor <= tolerance) {
        const double radius = (major + minor) / 2.0;
        if (projection.closed) return SketchCircleEntity{{}, c, radius, false};
        return SketchArcEntity{{}, c, radius, std::atan2(p0.v - c.v, p0.u - c.u), sense * projection.sweep, false};
    }
    SketchEllipseEntity ellipse{{}, c, m, major, minor, false, 0.0, geometry::twoPi};
    if (!projection.closed) {
        const ParameterVector2 d = geometry::difference2d(p0, c);
        ellipse.startParameter = std::atan2(dot2(d, mPerp) / minor, dot2(d, m) / major);
        ellipse.endParameter = ellipse.startParameter + sense * projection.sweep;
    }
    return ellipse;
}

SketchEntity projectedSegmentEntity(const ParameterPoint2& base, const ParameterVector2& direction, double lowest,
                                    double highest, const ParameterPoint2& projectedStart,
                                    const ParameterPoint2& projectedEnd, bool foldsBack, double tolerance) {
    if (highest - lowest <= tolerance)
        return SketchPointEntity{
            {},
            ParameterPoint2((projectedStart.u + projectedEnd.u) / 2.0, (projectedStart.v + projectedEnd.v) / 2.0),
            false};
    if (!foldsBack) return SketchLineEntity{{}, projectedStart, projectedEnd, false};
    return SketchLineEntity{{}, along(base, direction, lowest), along(base, direction, highest), false};
}

SketchEntity projectedSplineEntity(const Projection& projection, double tolerance) {
    std::vector<ParameterPoint2> q;
    q.reserve(projection.controlPoints.size());
    for (const geometry::Point3& control : projection.controlPoints) q.push_back(planar(control));
    requireCondition(!q.empty(), "unsupported_conversion_curve");
    const auto curve = [&](double u) { return evaluatePlanarSpline(projection.degree, projection.knots, q, u); };
    const double a0 = projection.rangeStart;
    const double a1 = projection.rangeEnd;
    const ParameterPoint2 p0 = curve(a0);
    const ParameterPoint2 p1 = curve(a1);
    double reach = 0.0;
    std::size_t farthest = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double d = std::hypot(q[i].u - q[0].u, q[i].v - q[0].v);
        if (d > reach) {
            reach = d;
            farthest = i;
        }
    }
    if (reach <= tolerance) return SketchPointEntity{{}, p0, false};
    const ParameterVector2 f = geometry::difference2d(q[farthest], q[0]) / reach;
    for (const ParameterPoint2& control : q) {
        if (std::fabs(cross2(geometry::difference2d(control, q[0]), f)) > tolerance) {
            requireCondition(static_cast<bool>(projection.builder), "unsupported_conversion_curve");
            return projection.builder(q);
        }
    }
    const auto sigma = [&](double u) { return dot2(geometry::difference2d(curve(u), q[0]), f); };
    const double sigmaStart = sigma(a0);
    const double sigmaEnd = sigma(a1);
    double lo = std::min(sigmaStart, sigmaEnd);
    double hi = std::max(sigmaStart, sigmaEnd);
    std::vector<double> breakpoints{a0};
    for (double knot : projection.knots) {
        if (knot > a0 && knot < a1 && knot > breakpoints.back()) breakpoints.push_back(knot);
    }
    breakpoints.push_back(a1);
    for (std::size_t span = 0; span + 1 < breakpoints.size(); ++span) {
        const double h = (breakpoints[span + 1] - breakpoints[span]) / 32.0;
        for (int j = 1; j <= 31; ++j) {
            const double u = breakpoints[span] + j * h;
            const double here = sigma(u);
            const double before = sigma(u - h);
            const double after = sigma(u + h);
            if (here > before && here >= after) hi = std::max(hi, refineExtreme(sigma, u - h, u + h, true));
            if (here < before && here <= after) lo = std::min(lo, refineExtreme(sigma, u - h, u + h, false));
        }
    }
    const bool foldsBack = hi - lo > std::fabs(sigmaEnd - sigmaStart) + tolerance;
    return projectedSegmentEntity(q[0], f, lo, hi, p0, p1, foldsBack, tolerance);
}

ParameterPoint2 evaluatePlanarSpline(std::uint32_t degree, const std::vector<double>& knots,
                                     const std::vector<ParameterPoint2>& controls, double parameter) {
    const std::size_t p = degree;
    const std::size_t n = controls.size();
    requireCondition(n > p && knots.size() >= n + p + 1, "unsupported_conversion_curve");
    std::size_t span = p;
    while (span + 1 < n && parameter >= knots[span + 1]) ++span;
    std::vector<ParameterPoint2> d(controls.begin() + static_cast<std::ptrdiff_t>(span - p),
                                   controls.begin() + static_cast<std::ptrdiff_t>(span + 1));
    for (std::size_t r = 1; r <= p; ++r) {
        for (std::size_t i = p; i >= r; --i) {
            const double lo = knots[span - p + i];
            const double hi = knots[span + i - r + 1];
            const double alpha = hi - lo != 0.0 ? (parameter - lo) / (hi - lo) : 0.0;
            d[i] = ParameterPoint2((1.0 - alpha) * d[i - 1].u + alpha * d[i].u,
                                   (1.0 - alpha) * d[i - 1].v + alpha * d[i].v);
        }
    }
    return d[p];
}

}  // namespace morvi::document
