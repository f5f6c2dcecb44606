#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/parameter_curve.h"
#include "topology/blends/surface_parameterizer.h"
#include "topology/blends/surface_parameters.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;
using geometry::Point3;

constexpr int straightSamples = 8;
constexpr double straightTolerance = 1e-9;
constexpr double slopeSnap = 1e-10;
constexpr int firstPieceCount = 4;
constexpr int lastPieceCount = 512;
constexpr int fallbackSpans = 64;
constexpr int fallbackDepthLimit = 30;
constexpr int knotSpanDepthLimit = 20;
// Ill-conditioned tangents near a pole would otherwise halve every span to
// the depth limit: 64 * 2^30 pieces.
constexpr std::size_t fallbackPieceLimit = 4096;

double lerp(double a, double b, double s) { return a + (b - a) * s; }

double snappedSlope(double slope) {
    for (const double target : {1.0, -1.0, 0.0})
        if (std::abs(slope - target) <= slopeSnap) return target;
    return slope;
}

const std::vector<double>* splineKnotValues(const geometry::AnalyticCurve& curve) {
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) return &spline->knotValues();
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value()))
        return &rational->base().knotValues();
    return nullptr;
}

struct CurveNode {
    double t;
    ParameterPoint2 uv;
    ParameterVector2 rate;
};

// The cubic Bezier piece from a to b with the nodes' rates as its end
// tangents.
std::array<ParameterPoint2, 4> hermitePiece(const CurveNode& a, const CurveNode& b) {
    const double third = (b.t - a.t) / 3;
    return {a.uv, ParameterPoint2(a.uv.u + third * a.rate.u, a.uv.v + third * a.rate.v),
            ParameterPoint2(b.uv.u - third * b.rate.u, b.uv.v - third * b.rate.v), b.uv};
}

// A chain of cubic Bezier pieces in a surface's parameters: knots of
// multiplicity 4 at the ends and 3 inside.
class HermiteChain {
public:
    HermiteChain(const SurfaceParameterizer& parameters, const geometry::AnalyticCurve& curve, double tolerance,
                 std::size_t pieceLimit)
        : parameters_(parameters), curve_(curve), tolerance_(tolerance), pieceLimit_(pieceLimit) {}

    CurveNode nodeAt(double t, const ParameterPoint2& reference) const {
        const ParameterPoint2 uv = parameters_.parametersOf(curve_.pointAt(t), reference);
        return {t, uv, parameters_.parameterTangent(curve_, t, uv)};
    }

    void fitSpan(const CurveNode& a, const CurveNode& b, int depth, int depthLimit) {
        if (failed_) return;
        const auto [p0, p1, p2, p3] = hermitePiece(a, b);
        double worst = 0.0;
        for (int k = 1; k <= 7; ++k) {
            const double s = k / 8.0;
            const double r = 1 - s;
            const double w0 = r * r * r;
            const double w1 = 3 * s * r * r;
            const double w2 = 3 * s * s * r;
            const double w3 = s * s * s;
            const double u = w0 * p0.u + w1 * p1.u + w2 * p2.u + w3 * p3.u;
            const double v = w0 * p0.v + w1 * p1.v + w2 * p2.v + w3 * p3.v;
            const Point3 onSurface = surfaceDerivativesAt(parameters_.surface(), u, v).point;
            worst = std::max(worst, geometry::checkedValue((onSurface - curve_.pointAt(lerp(a.t, b.t, s))).length()));
        }
        if (worst > tolerance_ / 4) {
            if (depth >= depthLimit) {
                failed_ = true;
                return;
            }
            const CurveNode mid = nodeAt((a.t + b.t) / 2, a.uv);
            fitSpan(a, mid, depth + 1, depthLimit);
            fitSpan(mid, b, depth + 1, depthLimit);
            return;
        }
        if (++pieces_ > pieceLimit_) {
            failed_ = true;
            return;
        }
        appendPiece(a, b);
    }

    // The piece from a to b on the end of the chain, unchecked.
    void appendPiece(const CurveNode& a, const CurveNode& b) {
        const auto [p0, p1, p2, p3] = hermitePiece(a, b);
        if (points_.empty()) {
            points_.push_back(p0);
            knots_.push_back(a.t);
            multiplicities_.push_back(4);
        } else {
            multiplicities_.back() = 3;
        }
        points_.insert(points_.end(), {p1, p2, p3});
        knots_.push_back(b.t);
        multiplicities_.push_back(4);
    }

    std::optional<geometry::ParametricCurve> result() const {
        if (failed_ || points_.empty()) return std::nullopt;
        return geometry::ParametricCurve(spline());
    }

    [[nodiscard]] geometry::ParameterBSplineCurve spline() const {
        return geometry::ParameterBSplineCurve(3, points_, knots_, multiplicities_, false, false);
    }

private:
    const SurfaceParameterizer& parameters_;
    const geometry::AnalyticCurve& curve_;
    double tolerance_;
    std::size_t pieceLimit_;
    bool failed_ = false;
    std::size_t pieces_ = 0;
    std::vector<ParameterPoint2> points_;
    std::vector<double> knots_;
    std::vector<std::uint32_t> multiplicities_;
};

std::optional<geometry::ParametricCurve> equalPieceFit(const SurfaceParameterizer& parameters,
                                                       const geometry::AnalyticCurve& curve,
                                                       const ParameterPoint2& near, double tolerance, int pieces) {
    const geometry::ParameterDomain domain = curve.domain();
    const double lo = domain.lower;
    const double hi = domain.upper;
    HermiteChain chain(parameters, curve, tolerance, static_cast<std::size_t>(pieces));
    // Each piece starts on the node that ended the one before.
    CurveNode start = chain.nodeAt(lo, near);
    for (int i = 1; i <= pieces; ++i) {
        const CurveNode end = chain.nodeAt(lerp(lo, hi, static_cast<double>(i) / pieces), start.uv);
        chain.appendPiece(start, end);
        start = end;
    }
    geometry::ParameterBSplineCurve fitted = chain.spline();
    const int checks = 8 * pieces;
    for (int k = 0; k <= checks; ++k) {
        const double t = lerp(lo, hi, static_cast<double>(k) / checks);
        const ParameterPoint2 uv = fitted.evaluate(t).point;
        const Point3 onSurface = surfaceDerivativesAt(parameters.surface(), uv.u, uv.v).point;
        if (geometry::checkedValue((onSurface - curve.pointAt(t)).length()) > tolerance / 4) return std::nullopt;
    }
    return geometry::ParametricCurve(std::move(fitted));
}

std::optional<geometry::ParametricCurve> fitFrom(const SurfaceParameterizer& parameters,
                                                 const geometry::AnalyticCurve& curve, const ParameterPoint2& near,
                                                 double tolerance, bool allowFallback) {
    for (int pieces = firstPieceCount; pieces <= lastPieceCount; pieces *= 2)
        if (std::optional<geometry::ParametricCurve> fitted = equalPieceFit(parameters, curve, near, tolerance, pieces))
            return fitted;
    if (!allowFallback) return std::nullopt;
    const geometry::ParameterDomain domain = curve.domain();
    HermiteChain chain(parameters, curve, tolerance, fallbackPieceLimit);
    CurveNode previous = chain.nodeAt(domain.lower, near);
    for (int i = 1; i <= fallbackSpans; ++i) {
        const CurveNode next =
            chain.nodeAt(lerp(domain.lower, domain.upper, static_cast<double>(i) / fallbackSpans), previous.uv);
        chain.fitSpan(previous, next, 0, fallbackDepthLimit);
        previous = next;
    }
    return chain.result();
}

std::optional<geometry::ParametricCurve> spanFitFrom(const SurfaceParameterizer& parameters,
                                                     const geometry::AnalyticCurve& curve, const ParameterPoint2& near,
                                                     double tolerance) {
    const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value());
    if (spline == nullptr) return std::nullopt;
    const geometry::ParameterDomain domain = curve.domain();
    const double lo = domain.lower;
    const double hi = domain.upper;
    const double e = std::max(hi - lo, 1.0) * 1e-9;
    std::vector<double> breaks{lo};
    for (const double k : spline->knotValues())
        if (lo + e < k && k < hi - e) breaks.push_back(k);
    breaks.push_back(hi);
    // Unbounded here: the pieces are at most the spans times 2^20.
    HermiteChain chain(parameters, curve, tolerance, static_cast<std::size_t>(-1));
    ParameterPoint2 p = parameters.parametersOf(curve.pointAt(lo), near);
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double m = breaks[i];
        const double o = breaks[i + 1];
        const ParameterPoint2 q = parameters.parametersOf(curve.pointAt(o), p);
        // A spline's derivative may jump at a knot: take it just inside.
        const CurveNode b{o, q, parameters.parameterTangent(curve, o - e, q)};
        const CurveNode a{m, p, parameters.parameterTangent(curve, i == 0 ? m : m + e, p)};
        chain.fitSpan(a, b, 0, knotSpanDepthLimit);
        p = q;
    }
    return chain.result();
}

// The surface parameters of nine equally spaced curve points, when they
// lie on one parameter line within 1e-9.
struct SampledLine {
    ParameterPoint2 first;
    double firstParameter;
    double slopeU;
    double slopeV;

    geometry::ParameterLine withSlopes(double su, double sv, const geometry::ParameterDomain& domain) const {
        const ParameterPoint2 origin(first.u - su * firstParameter, first.v - sv * firstParameter);
        return geometry::ParameterLine(origin, {su, sv}, domain);
    }
};

std::optional<SampledLine> sampledLine(const SurfaceParameterizer& parameters, const geometry::AnalyticCurve& curve,
                                       const ParameterPoint2& near) {
    const geometry::ParameterDomain domain = curve.domain();
    std::vector<double> ts;
    std::vector<ParameterPoint2> uv;
    for (int l = 0; l <= straightSamples; ++l) {
        ts.push_back(lerp(domain.lower, domain.upper, static_cast<double>(l) / straightSamples));
        uv.push_back(parameters.parametersOf(curve.pointAt(ts.back()), l == 0 ? near : uv.back()));
    }
    const double run = ts.back() - ts.front();
    const double su = (uv.back().u - uv.front().u) / run;
    const double sv = (uv.back().v - uv.front().v) / run;
    for (int l = 1; l < straightSamples; ++l) {
        const double dt = ts[l] - ts.front();
        if (std::abs(uv.front().u + su * dt - uv[l].u) > straightTolerance ||
            std::abs(uv.front().v + sv * dt - uv[l].v) > straightTolerance)
            return std::nullopt;
    }
    return SampledLine{uv.front(), ts.front(), su, sv};
}

// A spline edge may leave the line between the nine samples: test each of
// its knot spans at its quarters.
bool straightOnEverySpan(const geometry::AnalyticSurface* surface, const geometry::AnalyticCurve& curve,
                         const geometry::ParameterLine& line, double tolerance) {
    const std::vector<double>* knots = splineKnotValues(curve);
    if (knots == nullptr || knots->size() < 2) return true;
    const geometry::ParameterDomain domain = curve.domain();
    for (std::size_t j = 0; j + 1 < knots->size(); ++j) {
        const double a = std::max(domain.lower, (*knots)[j]);
        const double b = std::min(domain.upper, (*knots)[j + 1]);
        if (!(a < b)) continue;
        for (const double f : {0.25, 0.5, 0.75}) {
            const double s = lerp(a, b, f);
            const ParameterPoint2 uv(line.origin().u + s * line.direction().u, line.origin().v + s * line.direction().v);
            if ((surfaceDerivativesAt(surface, uv.u, uv.v).point - curve.pointAt(s)).length() > tolerance / 4)
                return false;
        }
    }
    return true;
}

}  // namespace

std::optional<geometry::ParametricCurve> fitParameterCurve(const geometry::AnalyticSurface* surface,
                                                           const geometry::AnalyticCurve& curve,
                                                           const ParameterPoint2& near, double tolerance,
                                                           bool allowFallback) {
    const SurfaceParameterizer parameters(surface);
    return fitFrom(parameters, curve, near, tolerance, allowFallback);
}

std::optional<geometry::ParametricCurve> fitParameterCurveBySpans(const geometry::AnalyticSurface* surface,
                                                                  const geometry::AnalyticCurve& curve,
                                                                  const ParameterPoint2& near, double tolerance) {
    const SurfaceParameterizer parameters(surface);
    return spanFitFrom(parameters, curve, near, tolerance);
}

std::optional<geometry::ParameterLine> measuredParameterLine(const geometry::AnalyticSurface* surface,
                                                            const geometry::AnalyticCurve& curve,
                                                            const ParameterPoint2& near) {
    if (surface == nullptr || surface->kind() == geometry::SurfaceKind::planar) return std::nullopt;
    const SurfaceParameterizer parameters(surface);
    const std::optional<SampledLine> sampled = sampledLine(parameters, curve, near);
    if (!sampled) return std::nullopt;
    return sampled->withSlopes(sampled->slopeU, sampled->slopeV, curve.domain());
}

std::optional<geometry::ParametricCurve> parameterCurveOn(const geometry::AnalyticSurface* surface,
                                                          const geometry::AnalyticCurve& curve,
                                                          const ParameterPoint2& near, double tolerance,
                                                          bool allowFallback, bool checkSpans) {
    if (surface == nullptr || surface->kind() == geometry::SurfaceKind::planar) return std::nullopt;
    const SurfaceParameterizer parameters(surface);
    const std::optional<SampledLine> sampled = sampledLine(parameters, curve, near);
    if (!sampled) return fitFrom(parameters, curve, near, tolerance, allowFallback);
    const geometry::ParameterDomain domain = curve.domain();
    const geometry::ParameterLine line =
        sampled->withSlopes(snappedSlope(sampled->slopeU), snappedSlope(sampled->slopeV), domain);
    if (checkSpans && !straightOnEverySpan(surface, curve, line, tolerance)) {
        if (std::optional<geometry::ParametricCurve> bySpans = spanFitFrom(parameters, curve, near, tolerance))
            return bySpans;
        return fitFrom(parameters, curve, near, tolerance, allowFallback);
    }
    return geometry::ParametricCurve(line);
}

}  // namespace morvi::topology::edge_blend_detail
