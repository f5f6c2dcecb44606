#include "topology/blends/end_curve_spans.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/cubic_chain.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t endSpanLimit = 4096;

struct EndSpan {
    double s0;
    double s1;
    std::array<Point3, 4> B;
    std::array<double, 4> U;
    std::array<double, 4> V;
};

struct EndDerivative {
    Vector3 point;
    double u;
    double v;
};

struct EndInterval {
    double s0;
    double s1;
};

template <class T>
T bezierAt(const std::array<T, 4>& c, double p) {
    const double q = 1.0 - p;
    return c[0] * (q * q * q) + c[1] * (3 * q * q * p) + c[2] * (3 * q * p * p) + c[3] * (p * p * p);
}

template <class T>
T bezierSlope(const std::array<T, 4>& c, double p) {
    const double q = 1.0 - p;
    return (c[1] - c[0]) * (3 * q * q) + (c[2] - c[1]) * (6 * q * p) + (c[3] - c[2]) * (3 * p * p);
}

Point3 bezierPointAt(const std::array<Point3, 4>& c, double p) {
    const std::array<Vector3, 4> v{geometry::toVector(c[0]), geometry::toVector(c[1]), geometry::toVector(c[2]),
                                   geometry::toVector(c[3])};
    const Vector3 r = bezierAt(v, p);
    return {r.x(), r.y(), r.z()};
}

Vector3 bezierPointSlope(const std::array<Point3, 4>& c, double p) {
    return (c[1] - c[0]) * (3 * (1 - p) * (1 - p)) + (c[2] - c[1]) * (6 * (1 - p) * p) + (c[3] - c[2]) * (3 * p * p);
}

[[noreturn]] void throwEndCurveNotFitted() {
    throwBlendFailure(blendValidationCode, "The blend's end curve could not be fitted.");
}

class EndSpanFitter {
public:
    explicit EndSpanFitter(const EndSpanFit& fit) : fit_(fit) {}

    FreeformBlend::EndCurve run() {
        std::vector<EndInterval> stack{{0.5, 1.0}, {0.0, 0.5}};
        std::vector<EndSpan> spans;
        while (!stack.empty()) {
            const EndInterval interval = stack.back();
            stack.pop_back();
            const double w = interval.s1 - interval.s0;
            if (w < 1e-6 || spans.size() > endSpanLimit) throwEndCurveNotFitted();
            const EndSpan span = candidate(interval);
            if (accepted(span)) {
                spans.push_back(span);
                continue;
            }
            const double m = (interval.s0 + interval.s1) / 2;
            stack.push_back({m, interval.s1});
            stack.push_back({interval.s0, m});
        }
        return assemble(spans);
    }

private:
    const EndCurveValue& cached(double s) {
        const auto found = cache_.lower_bound(s);
        if (found != cache_.end() && found->first == s) return found->second;
        return cache_.emplace_hint(found, s, fit_.trace(s))->second;
    }

    EndDerivative derivativeAt(double s, double sigma, double h) {
        const EndCurveValue here = cached(s);
        const EndCurveValue near = fit_.trace(s + sigma * h);
        const EndCurveValue far = fit_.trace(s + 2 * sigma * h);
        const double scale = sigma / (2 * h);
        const Vector3 point = (geometry::toVector(here.point) * -3.0 + geometry::toVector(near.point) * 4.0 -
                               geometry::toVector(far.point)) *
                              scale;
        return {point, (-3 * here.u + 4 * near.u - far.u) * scale, (-3 * here.v + 4 * near.v - far.v) * scale};
    }

    EndSpan candidate(const EndInterval& interval) {
        const double w = interval.s1 - interval.s0;
        const double h = std::min(w / 8, 1e-4);
        const EndCurveValue w0 = cached(interval.s0);
        const EndCurveValue w1 = cached(interval.s1);
        const EndDerivative d0 = derivativeAt(interval.s0, 1.0, h);
        const EndDerivative d1 = derivativeAt(interval.s1, -1.0, h);
        const double k = w / 3;
        EndSpan span{interval.s0,
                     interval.s1,
                     {w0.point, w0.point + d0.point * k, w1.point - d1.point * k, w1.point},
                     {w0.u, w0.u + k * d0.u, w1.u - k * d1.u, w1.u},
                     {w0.v, w0.v + k * d0.v, w1.v - k * d1.v, w1.v}};
        if (fit_.alongV)
            for (int j = 0; j < 4; ++j) span.V[j] = interval.s0 + (j / 3.0) * w;
        return span;
    }

    std::array<Vector3, 2> partials(double u, double v) const {
        const double hu = (fit_.uLast - fit_.uFirst) * 1e-6;
        const double ua = std::max(fit_.uFirst, u - hu);
        const double ub = std::min(fit_.uLast, u + hu);
        const double va = std::max(0.0, v - 1e-6);
        const double vb = std::min(1.0, v + 1e-6);
        return {(fit_.surface(ub, v) - fit_.surface(ua, v)) / (ub - ua),
                (fit_.surface(u, vb) - fit_.surface(u, va)) / (vb - va)};
    }

    bool accepted(const EndSpan& span) {
        static constexpr double allFractions[] = {0.0, 0.25, 0.5, 0.75, 1.0};
        const std::span<const double> fractions =
            fit_.alongV ? std::span<const double>(allFractions).subspan(1, 3) : std::span<const double>(allFractions);
        const double w = span.s1 - span.s0;
        const double positionTolerance = 0.1 * fit_.tolerance;
        const double directionTolerance =
            spanAngleTolerance((span.B[3] - span.B[0]).length(), fit_.tolerance, fit_.angleSine);
        for (const double p : fractions) {
            const double s = p == 1.0 ? span.s1 : span.s0 + p * w;
            const EndCurveValue exact = fit_.trace(s);
            const Point3 P = bezierPointAt(span.B, p);
            const double uP = bezierAt(span.U, p);
            const double vP = bezierAt(span.V, p);
            const Vector3 slope = bezierPointSlope(span.B, p) / w;
            const double uSlope = bezierSlope(span.U, p) / w;
            const double vSlope = fit_.alongV ? 1.0 : bezierSlope(span.V, p) / w;
            if ((P - exact.point).length() > positionTolerance) return false;
            const double vOnSurface = fit_.alongV ? s : std::clamp(vP, 0.0, 1.0);
            if ((fit_.surface(uP, vOnSurface) - exact.point).length() > positionTolerance) return false;
            const std::array<Vector3, 2> d = partials(uP, vOnSurface);
            const Vector3 alongSurface = d[0] * uSlope + d[1] * vSlope;
            const Vector3 direction = blendDirection(slope);
            if (geometry::cross(blendDirection(alongSurface), direction).length() > directionTolerance) return false;
            if (std::abs(geometry::dot(blendDirection(fit_.normal(P)), direction)) > directionTolerance) return false;
        }
        return true;
    }

    FreeformBlend::EndCurve assemble(const std::vector<EndSpan>& spans) const {
        std::vector<Point3> points;
        std::vector<geometry::ParameterPoint2> parameters;
        std::vector<double> breaks{0.0};
        for (std::size_t k = 0; k < spans.size(); ++k) {
            for (int j = k == 0 ? 0 : 1; j < 4; ++j) {
                points.push_back(spans[k].B[j]);
                const double v = fit_.alongV ? spans[k].V[j] : std::clamp(spans[k].V[j], 0.0, 1.0);
                parameters.emplace_back(spans[k].U[j], v);
            }
            breaks.push_back(spans[k].s1);
        }
        const CubicKnots knots = cubicKnots(breaks);
        const std::vector<std::uint32_t> multiplicities(knots.multiplicities.begin(), knots.multiplicities.end());
        geometry::BSplineCurve curve(fit_.id, 3, std::move(points), knots.values, multiplicities, false, false);
        geometry::ParameterBSplineCurve pcurve(3, std::move(parameters), knots.values, multiplicities, false, false);
        return {std::move(curve), std::move(pcurve)};
    }

    const EndSpanFit& fit_;
    std::map<double, EndCurveValue> cache_;
};

}  // namespace

FreeformBlend::EndCurve fitEndSpans(const EndSpanFit& fit) { return EndSpanFitter(fit).run(); }

}  // namespace morvi::topology::edge_blend_detail
