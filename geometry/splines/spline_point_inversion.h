#pragma once

// The nearest-point search shared by the two spline surface kinds; they
// differ only in the evaluation they call. Included by their sources only.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/surfaces/bspline_surface.h"
#include "geometry/kernel/kernel_context.h"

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

// Gauss-Newton on the squared distance, clamped to the domain. When the step
// would carry exactly one parameter out of its interval, that parameter is
// held on its bound and the other takes the one-dimensional step instead of
// its share of the joint one: the joint step keeps pulling along the boundary
// toward a point that is not the nearest one there. Inside the domain this is
// plain Gauss-Newton.
template <class Derivatives>
ClosestParameters refineClosest(const SplineInversionShape& shape, const Derivatives& derivatives, const Point3& target,
                                double u, double v) {
    const ParameterDomain& uInterval = shape.domain.u;
    const ParameterDomain& vInterval = shape.domain.v;
    for (int iteration = 0; iteration < 32; ++iteration) {
        const SurfaceDerivatives d = derivatives(u, v);
        const Vector3 r = d.point - target;
        const double g = dot(d.derivativeU, d.derivativeU);
        const double f = dot(d.derivativeV, d.derivativeV);
        const double h = dot(d.derivativeU, d.derivativeV);
        const double det = f * g - h * h;
        if (!(det > 1e-24)) break;
        const double bu = -dot(r, d.derivativeU);
        const double bv = -dot(r, d.derivativeV);
        double du = (bu * f - bv * h) / det;
        double dv = (bv * g - bu * h) / det;
        // Products of far-away coordinates can overflow; a non-finite step
        // would carry the parameters out of the domain, so stop here.
        if (!isFinite(du) || !isFinite(dv)) break;
        bool uOut = outside(uInterval, u + du);
        bool vOut = outside(vInterval, v + dv);
        if (uOut && !vOut) {
            dv = bv / f;
            vOut = outside(vInterval, v + dv);
        } else if (vOut && !uOut) {
            du = bu / g;
            uOut = outside(uInterval, u + du);
        }
        const double nextU = std::clamp(u + du, uInterval.lower, uInterval.upper);
        const double nextV = std::clamp(v + dv, vInterval.lower, vInterval.upper);
        // A parameter held on its bound has stopped once it sits there.
        const double stepU = uOut ? nextU - u : du;
        const double stepV = vOut ? nextV - v : dv;
        u = nextU;
        v = nextV;
        if (std::fabs(stepU) <= 1e-13 && std::fabs(stepV) <= 1e-13) break;
    }
    const double distance = (derivatives(u, v).point - target).length();
    return {u, v, distance};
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
