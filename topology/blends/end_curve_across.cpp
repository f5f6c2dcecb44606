#include "topology/blends/end_curve_across.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geometry/primitives/finite.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/cubic_chain.h"
#include "topology/blends/end_curve_spans.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;

constexpr int acrossNewtonSteps = 30;
constexpr int acrossFallbackSamples = 256;

// The search line of curve parameter s in the parameter plane with v
// scaled by the chord, so that steps in u and v compare.
class AcrossTracker {
public:
    AcrossTracker(const std::function<Point3(double, double)>& surface, double uFirst, double uLast,
                  const std::function<double(Point3)>& distance, const BlendPoint& first, const BlendPoint& second,
                  double margin)
        : surface_(surface), distance_(distance), first_(first), second_(second) {
        chord_ = std::max(1e-9, (second.point - first.point).length());
        du_ = second.u - first.u;
        dw_ = chord_ * (second.v - first.v);
        length_ = std::hypot(du_, dw_);
        // Equal (u, v) ends leave no segment to search along.
        if (!(length_ > 0)) throwBlendFailure(blendValidationCode, "The blend's end curve could not be fitted.");
        nu_ = -dw_ / length_;
        nw_ = du_ / length_;
        uLo_ = std::max(std::min(first.u, second.u) - margin, uFirst);
        uHi_ = std::min(std::max(first.u, second.u) + margin, uLast);
        // An unbounded margin searches the whole parameter rectangle instead
        // of sampling at offsets that are not numbers.
        reach_ = geometry::isFinite(margin) ? margin : std::hypot(uHi_ - uLo_, chord_);
    }

    EndCurveValue operator()(double s) const {
        if (s <= 0) return {first_.point, first_.u, first_.v};
        if (s >= 1) return {second_.point, second_.u, second_.v};
        const auto g = [&](double t) {
            return distance_(surface_(std::clamp(uAt(s, t), uLo_, uHi_), std::clamp(vAt(s, t), 0.0, 1.0)));
        };
        std::optional<double> t = newton(g, s);
        if (!t) t = fallback(g, s);
        const double u = std::clamp(uAt(s, *t), uLo_, uHi_);
        const double v = std::clamp(vAt(s, *t), 0.0, 1.0);
        return {surface_(u, v), u, v};
    }

private:
    double uAt(double s, double t) const { return first_.u + s * du_ + t * nu_; }
    double vAt(double s, double t) const { return (chord_ * first_.v + s * dw_ + t * nw_) / chord_; }

    template <class G>
    std::optional<double> newton(const G& g, double s) const {
        const double h = length_ * 1e-7;
        double t = 0.0;
        for (int step = 0; step < acrossNewtonSteps; ++step) {
            const double gt = g(t);
            const double slope = (g(t + h) - gt) / h;
            if (slope == 0) return std::nullopt;
            const double next = t - gt / slope;
            const double u = uAt(s, next);
            const double v = vAt(s, next);
            if (!(u >= uLo_ - 1e-9 && u <= uHi_ + 1e-9 && v >= -1e-9 && v <= 1.000000001)) return std::nullopt;
            if (std::abs(next - t) <= std::max(length_, 1.0) * 1e-14) return next;
            t = next;
        }
        return std::nullopt;
    }

    template <class G>
    double fallback(const G& g, double s) const {
        const std::optional<double> root = nearestRoot(g, -reach_, reach_, 0.0, acrossFallbackSamples);
        if (root) {
            const double u = uAt(s, *root);
            const double v = vAt(s, *root);
            if (u >= uLo_ && u <= uHi_ && v >= 0 && v <= 1) return *root;
        }
        throwBlendFailure(unsupportedVertexCode, "The blend does not cross the face where it ends.");
    }

    const std::function<Point3(double, double)>& surface_;
    const std::function<double(Point3)>& distance_;
    BlendPoint first_;
    BlendPoint second_;
    double chord_ = 0.0;
    double du_ = 0.0;
    double dw_ = 0.0;
    double length_ = 0.0;
    double nu_ = 0.0;
    double nw_ = 0.0;
    double uLo_ = 0.0;
    double uHi_ = 0.0;
    double reach_ = 0.0;
};

}  // namespace

FreeformBlend::EndCurve curveAcross(const std::function<Point3(double, double)>& surface, double uFirst, double uLast,
                                    double tolerance, double angleSine, const std::function<double(Point3)>& distance,
                                    const std::function<geometry::Vector3(Point3)>& normal, const BlendPoint& first,
                                    const BlendPoint& second, double margin, geometry::CurveId id) {
    const AcrossTracker tracker(surface, uFirst, uLast, distance, first, second, margin);
    EndSpanFit fit;
    fit.trace = [&tracker](double s) { return tracker(s); };
    fit.surface = surface;
    fit.uFirst = uFirst;
    fit.uLast = uLast;
    fit.tolerance = tolerance;
    fit.angleSine = angleSine;
    fit.normal = normal;
    fit.id = id;
    return fitEndSpans(fit);
}

FreeformBlend::EndCurve FreeformBlend::curveBetween(const std::function<double(Point3)>& distance,
                                                    const std::function<geometry::Vector3(Point3)>& normal,
                                                    const BlendPoint& first, const BlendPoint& second, double margin,
                                                    geometry::CurveId id) const {
    const std::function<Point3(double, double)> surface = [this](double u, double v) { return pointAt(u, v); };
    return curveAcross(surface, breaks.front(), breaks.back(), tolerance, angleSine, distance, normal, first, second,
                       margin, id);
}

}  // namespace morvi::topology::edge_blend_detail
