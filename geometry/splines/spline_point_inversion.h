#pragma once

// The nearest-point search shared by the two spline surface kinds; they
// differ only in the evaluation they call. Included by their sources only.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/bspline_surface.h"

namespace morvi::geometry::detail {

struct SplineInversionShape {
    std::uint32_t degreeU;
    std::uint32_t degreeV;
    const ControlNet& controlNet;
    const std::vector<double>& knotsU;
    const std::vector<double>& knotsV;
    const SurfaceParameterDomain& domain;
};

inline constexpr double noImprovementDistance = 1e-6;

// Sample k of count over [lower, upper], exact at both ends.
inline double samplePosition(const ParameterDomain& d, std::size_t k, std::size_t count) {
    if (k == count) return d.upper;
    return d.lower + (static_cast<double>(k) / static_cast<double>(count)) * (d.upper - d.lower);
}

inline double spanSample(double low, double high, int step) {
    if (step == 0) return low;
    if (step == 2) return high;
    return low + 0.5 * (high - low);
}

inline bool outside(const ParameterDomain& d, double t) { return t < d.lower || t > d.upper; }

// The Gauss-Newton equations at one point: the joint step and what the
// one-dimensional steps need.
struct GaussNewtonSystem {
    bool valid = false;  // false where the Gram determinant vanishes or the step overflows
    double du = 0.0;
    double dv = 0.0;
    double bu = 0.0;  // -r . Su
    double bv = 0.0;  // -r . Sv
    double g = 0.0;   // Su . Su
    double f = 0.0;   // Sv . Sv
};

inline GaussNewtonSystem gaussNewtonSystem(const SurfaceDerivatives& d, const Point3& target) {
    GaussNewtonSystem s;
    const Vector3 r = d.point - target;
    s.g = dot(d.derivativeU, d.derivativeU);
    s.f = dot(d.derivativeV, d.derivativeV);
    const double h = dot(d.derivativeU, d.derivativeV);
    const double det = s.f * s.g - h * h;
    if (!(det > 1e-24)) return s;
    s.bu = -dot(r, d.derivativeU);
    s.bv = -dot(r, d.derivativeV);
    s.du = (s.bu * s.f - s.bv * h) / det;
    s.dv = (s.bv * s.g - s.bu * h) / det;
    // Products of far-away coordinates can overflow; a non-finite step would
    // carry the parameters out of the domain, so stop here.
    s.valid = isFinite(s.du) && isFinite(s.dv);
    return s;
}

// One Gauss-Newton step on the squared distance, clamped to the domain. When
// the step would carry exactly one parameter out of its interval, that
// parameter is held on its bound and the other takes the one-dimensional step
// instead of its share of the joint one: the joint step keeps pulling along
// the boundary toward a point that is not the nearest one there. Inside the
// domain this is plain Gauss-Newton.
struct GaussNewtonStep {
    bool valid = false;
    double nextU = 0.0;
    double nextV = 0.0;
    double stepU = 0.0;  // a parameter held on its bound has stopped once it sits there
    double stepV = 0.0;
};

inline GaussNewtonStep gaussNewtonStep(const SplineInversionShape& shape, const SurfaceDerivatives& d,
                                       const Point3& target, double u, double v) {
    const ParameterDomain& uInterval = shape.domain.u;
    const ParameterDomain& vInterval = shape.domain.v;
    const GaussNewtonSystem s = gaussNewtonSystem(d, target);
    if (!s.valid) return {};
    double du = s.du;
    double dv = s.dv;
    bool uOut = outside(uInterval, u + du);
    bool vOut = outside(vInterval, v + dv);
    if (uOut && !vOut) {
        dv = s.bv / s.f;
        vOut = outside(vInterval, v + dv);
    } else if (vOut && !uOut) {
        du = s.bu / s.g;
        uOut = outside(uInterval, u + du);
    }
    GaussNewtonStep step;
    step.valid = true;
    step.nextU = std::clamp(u + du, uInterval.lower, uInterval.upper);
    step.nextV = std::clamp(v + dv, vInterval.lower, vInterval.upper);
    step.stepU = uOut ? step.nextU - u : du;
    step.stepV = vOut ? step.nextV - v : dv;
    return step;
}

inline bool negligibleStep(double stepU, double stepV) {
    return std::fabs(stepU) <= 1e-13 && std::fabs(stepV) <= 1e-13;
}

// A rise of the distance this small is rounding in the evaluation, not a
// step away from the minimum.
inline double distanceNoise(const Point3& target, double distance) {
    return 1e-12 * (1.0 + distance + std::max({std::fabs(target.x()), std::fabs(target.y()), std::fabs(target.z())}));
}

struct PlainRefinement {
    ClosestParameters result;
    bool settled = false;  // stopped on a negligible step or a singular Gram matrix
    bool rose = false;     // some step raised the distance
};

// The undamped iteration, as it always ran.
template <class Derivatives>
PlainRefinement plainRefinement(const SplineInversionShape& shape, const Derivatives& derivatives, const Point3& target,
                                double u, double v) {
    PlainRefinement run;
    SurfaceDerivatives d = derivatives(u, v);
    double distance = (d.point - target).length();
    for (int iteration = 0; iteration < 32; ++iteration) {
        const GaussNewtonStep step = gaussNewtonStep(shape, d, target, u, v);
        if (!step.valid) {
            run.settled = true;
            break;
        }
        u = step.nextU;
        v = step.nextV;
        d = derivatives(u, v);
        const double next = (d.point - target).length();
        if (next > distance + distanceNoise(target, distance)) run.rose = true;
        distance = next;
        if (negligibleStep(step.stepU, step.stepV)) {
            run.settled = true;
            break;
        }
    }
    run.result = {u, v, distance};
    return run;
}

// The guarded iteration's search direction: the joint step, cut where it
// first meets the domain's boundary so that it stays a descent direction; a
// parameter already on a bound that the step pushes past is held there and
// the other takes its one-dimensional step.
struct SearchDirection {
    bool valid = false;
    double spanU = 0.0;
    double spanV = 0.0;
    double endU = 0.0;  // the far end, exactly on the bound where the step was cut
    double endV = 0.0;
    bool cut = false;
};

inline double fractionInside(const ParameterDomain& d, double t, double step) {
    if (t + step > d.upper) return (d.upper - t) / step;
    if (t + step < d.lower) return (d.lower - t) / step;
    return 1.0;
}

inline double endOfStep(const ParameterDomain& d, double t, double step, bool cutHere) {
    if (cutHere) return step > 0.0 ? d.upper : d.lower;
    return std::clamp(t + step, d.lower, d.upper);
}

inline SearchDirection searchDirection(const SplineInversionShape& shape, const SurfaceDerivatives& d,
                                       const Point3& target, double u, double v) {
    const ParameterDomain& uInterval = shape.domain.u;
    const ParameterDomain& vInterval = shape.domain.v;
    const GaussNewtonSystem s = gaussNewtonSystem(d, target);
    if (!s.valid) return {};
    double du = s.du;
    double dv = s.dv;
    const bool uHeld = (u == uInterval.upper && du > 0.0) || (u == uInterval.lower && du < 0.0);
    const bool vHeld = (v == vInterval.upper && dv > 0.0) || (v == vInterval.lower && dv < 0.0);
    if (uHeld && vHeld) return {};
    if (uHeld) {
        du = 0.0;
        dv = s.bv / s.f;
    } else if (vHeld) {
        dv = 0.0;
        du = s.bu / s.g;
    }
    const double alphaU = fractionInside(uInterval, u, du);
    const double alphaV = fractionInside(vInterval, v, dv);
    const double alpha = std::min(alphaU, alphaV);
    if (!(alpha > 0.0)) return {};
    SearchDirection direction{true, alpha * du, alpha * dv, 0.0, 0.0, alpha < 1.0};
    direction.endU = endOfStep(uInterval, u, direction.spanU, alphaU < 1.0 && alphaU == alpha);
    direction.endV = endOfStep(vInterval, v, direction.spanV, alphaV < 1.0 && alphaV == alpha);
    return direction;
}

// g(alpha) = |S(u + alpha du, v + alpha dv) - target|^2 along one search
// direction, with its slope.
struct LinePoint {
    double alpha;
    double u;
    double v;
    SurfaceDerivatives d;
    double g;
    double slope;
};

template <class Derivatives>
LinePoint linePoint(const SplineInversionShape& shape, const Derivatives& derivatives, const Point3& target, double u,
                    double v, const SearchDirection& direction, double alpha) {
    const double atU = alpha == 1.0
                           ? direction.endU
                           : std::clamp(u + alpha * direction.spanU, shape.domain.u.lower, shape.domain.u.upper);
    const double atV = alpha == 1.0
                           ? direction.endV
                           : std::clamp(v + alpha * direction.spanV, shape.domain.v.lower, shape.domain.v.upper);
    const SurfaceDerivatives d = derivatives(atU, atV);
    const Vector3 r = d.point - target;
    return {alpha, atU,       atV,
            d,     dot(r, r), 2.0 * dot(r, d.derivativeU * direction.spanU + d.derivativeV * direction.spanV)};
}

// Gauss-Newton ignores the surface's curvature: where the target lies on the
// convex side at a distance near the radius of curvature, the full step
// overshoots the minimum by about as much as it gains or more, and the plain
// iteration crawls or walks away. Here a step is taken only when the distance
// falls; an overshooting step (the slope along it has turned) is cut where the
// slope's secant vanishes, one that falls far short is carried on to there, and
// a step that raises the distance is cut back until it falls.
template <class Derivatives>
ClosestParameters guardedRefinement(const SplineInversionShape& shape, const Derivatives& derivatives,
                                    const Point3& target, double u, double v) {
    SurfaceDerivatives d = derivatives(u, v);
    double distance = (d.point - target).length();
    for (int iteration = 0; iteration < 32; ++iteration) {
        const SearchDirection direction = searchDirection(shape, d, target, u, v);
        if (!direction.valid || negligibleStep(direction.spanU, direction.spanV)) break;
        const Vector3 r = d.point - target;
        const double g0 = dot(r, r);
        const double slope0 = 2.0 * dot(r, d.derivativeU * direction.spanU + d.derivativeV * direction.spanV);
        LinePoint best = linePoint(shape, derivatives, target, u, v, direction, 1.0);
        if (slope0 < 0.0 && best.slope > 0.0) {
            const double alpha = std::clamp(slope0 / (slope0 - best.slope), 0.01, 0.99);
            const LinePoint cut = linePoint(shape, derivatives, target, u, v, direction, alpha);
            if (cut.g < best.g) best = cut;
        } else if (slope0 < best.slope && best.slope < 0.0 && !direction.cut) {
            // Near the centre of curvature on the concave side the step falls
            // short by as much: go on to where the secant puts the minimum.
            const double alpha = std::min(slope0 / (slope0 - best.slope), 16.0);
            const LinePoint further = linePoint(shape, derivatives, target, u, v, direction, alpha);
            if (further.g < best.g) best = further;
        }
        // Backtrack on the parabola through g(0), g'(0) and the last trial,
        // shrinking by a factor between 2 and 100 each time.
        LinePoint trial = best;
        for (int cut = 0; cut < 12 && !(best.g < g0); ++cut) {
            const double curvature = trial.g - g0 - slope0 * trial.alpha;
            double alpha = 0.5 * trial.alpha;
            if (slope0 < 0.0 && curvature > 0.0)
                alpha = std::clamp(-slope0 * trial.alpha * trial.alpha / (2.0 * curvature), 0.01 * trial.alpha,
                                   0.5 * trial.alpha);
            trial = linePoint(shape, derivatives, target, u, v, direction, alpha);
            if (trial.g < best.g) best = trial;
        }
        // No shorter step lowers the distance: a minimum within rounding.
        if (!(best.g < g0)) break;
        const bool negligible = negligibleStep(best.u - u, best.v - v);
        u = best.u;
        v = best.v;
        d = best.d;
        distance = (d.point - target).length();
        if (negligible) break;
    }
    return {u, v, distance};
}

// The plain iteration's answer whenever it settles without the distance ever
// rising, bit for bit; otherwise the guarded one's where it is nearer beyond
// rounding.
template <class Derivatives>
ClosestParameters refineClosest(const SplineInversionShape& shape, const Derivatives& derivatives, const Point3& target,
                                double u, double v) {
    const PlainRefinement plain = plainRefinement(shape, derivatives, target, u, v);
    if (plain.settled && !plain.rose) return plain.result;
    const ClosestParameters guarded = guardedRefinement(shape, derivatives, target, u, v);
    if (guarded.distance < plain.result.distance - distanceNoise(target, plain.result.distance)) return guarded;
    return plain.result;
}

struct SpanCandidate {
    double boxDistance;
    std::uint64_t spanU;
    std::uint64_t spanV;
};

inline double controlBoxDistance(const ControlNet& net, std::size_t a, std::size_t p, std::size_t b, std::size_t q,
                                 const Point3& target) {
    double lowX = net[a - p][b - q].x(), highX = lowX;
    double lowY = net[a - p][b - q].y(), highY = lowY;
    double lowZ = net[a - p][b - q].z(), highZ = lowZ;
    for (std::size_t i = a - p; i <= a; ++i) {
        for (std::size_t j = b - q; j <= b; ++j) {
            const Point3& c = net[i][j];
            lowX = std::min(lowX, c.x());
            highX = std::max(highX, c.x());
            lowY = std::min(lowY, c.y());
            highY = std::max(highY, c.y());
            lowZ = std::min(lowZ, c.z());
            highZ = std::max(highZ, c.z());
        }
    }
    const double ex = std::max({lowX - target.x(), 0.0, target.x() - highX});
    const double ey = std::max({lowY - target.y(), 0.0, target.y() - highY});
    const double ez = std::max({lowZ - target.z(), 0.0, target.z() - highZ});
    return Vector3(ex, ey, ez).length();
}

template <class Derivatives>
ClosestParameters closestParameters(const SplineInversionShape& shape, const Derivatives& derivatives,
                                    const Point3& target) {
    ClosestParameters best{shape.domain.u.lower, shape.domain.v.lower, 0.0};
    bool haveBest = false;
    for (std::size_t i = 0; i <= 8; ++i) {
        const double u = samplePosition(shape.domain.u, i, 8);
        for (std::size_t j = 0; j <= 8; ++j) {
            const double v = samplePosition(shape.domain.v, j, 8);
            const double distance = (derivatives(u, v).point - target).length();
            if (!haveBest || distance < best.distance) {
                best = {u, v, distance};
                haveBest = true;
            }
        }
    }
    best = refineClosest(shape, derivatives, target, best.u, best.v);
    if (!topology::spanSearchEnabled() || !(best.distance > noImprovementDistance)) return best;

    const std::size_t p = shape.degreeU;
    const std::size_t q = shape.degreeV;
    const std::size_t n = shape.controlNet.size();
    const std::size_t m = shape.controlNet.front().size();
    std::vector<SpanCandidate> candidates;
    for (std::size_t a = p; a < n; ++a) {
        if (!(shape.knotsU[a + 1] > shape.knotsU[a])) continue;
        for (std::size_t b = q; b < m; ++b) {
            if (!(shape.knotsV[b + 1] > shape.knotsV[b])) continue;
            const double boxDistance = controlBoxDistance(shape.controlNet, a, p, b, q, target);
            if (best.distance - noImprovementDistance > boxDistance) candidates.push_back({boxDistance, a, b});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const SpanCandidate& x, const SpanCandidate& y) { return x.boxDistance < y.boxDistance; });

    for (const SpanCandidate& candidate : candidates) {
        if (!(candidate.boxDistance < best.distance - noImprovementDistance)) break;
        const double u0 = shape.knotsU[candidate.spanU];
        const double u1 = shape.knotsU[candidate.spanU + 1];
        const double v0 = shape.knotsV[candidate.spanV];
        const double v1 = shape.knotsV[candidate.spanV + 1];
        ClosestParameters start{};
        bool haveStart = false;
        for (int s = 0; s < 3; ++s) {
            const double u = spanSample(u0, u1, s);
            for (int t = 0; t < 3; ++t) {
                const double v = spanSample(v0, v1, t);
                const double distance = (derivatives(u, v).point - target).length();
                if (!haveStart || distance < start.distance) {
                    start = {u, v, distance};
                    haveStart = true;
                }
            }
        }
        const ClosestParameters refined = refineClosest(shape, derivatives, target, start.u, start.v);
        if (refined.distance < best.distance - noImprovementDistance) best = refined;
    }
    return best;
}

}  // namespace morvi::geometry::detail
