#include "topology/face_move/extended_curve.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/transform3.h"
#include "topology/face_move/freeform_surf.h"

namespace morvi::topology::face_move {

namespace {

using CurvePoint = std::function<geometry::Point3(double)>;

constexpr double lineReach = 1'000'000.0;

struct Continuation {
    CurvePoint point;
    double reach = 0.0;
};

// A spline continued over [low, high]; a spline that cannot be continued
// keeps an empty function, and the caller falls back to the curve itself.
template <class Spline>
Continuation continuedSpline(const Spline& spline, double low, double high, double reach) {
    if (spline.base().closed() || spline.base().periodic()) return {};
    try {
        auto continued = std::make_shared<const geometry::AnalyticCurve>(
            continuedCurve(geometry::AnalyticCurve(spline.self()), geometry::ParameterDomain{low, high}));
        return {[continued](double t) { return continued->pointAt(t); }, reach};
    } catch (...) {
        return {};
    }
}

// Lets the plain and the rational spline share continuedSpline.
struct PlainSpline {
    const geometry::BSplineCurve& curve;
    [[nodiscard]] const geometry::BSplineCurve& base() const { return curve; }
    [[nodiscard]] const geometry::BSplineCurve& self() const { return curve; }
};
struct RationalSpline {
    const geometry::RationalBSplineCurve& curve;
    [[nodiscard]] const geometry::BSplineCurve& base() const { return curve.base(); }
    [[nodiscard]] const geometry::RationalBSplineCurve& self() const { return curve; }
};

// The continuation of a curve of domain [low, high] in its own parameter.
struct ContinuationOf {
    double low;
    double high;
    double length;

    Continuation operator()(const geometry::StraightLineCurve& line) const {
        return {[origin = line.origin(), direction = line.direction().vector()](double t) {
                    return origin + direction * t;
                },
                lineReach};
    }
    Continuation operator()(const geometry::CircularCurve& circle) const {
        return {[circle](double t) { return circle.evaluateAtAngle(t).point; }, std::numbers::pi};
    }
    Continuation operator()(const geometry::EllipticalCurve& ellipse) const {
        return {[ellipse](double t) { return ellipse.evaluateAtAngle(t).point; }, std::numbers::pi};
    }
    Continuation operator()(const geometry::BSplineCurve& spline) const {
        return continuedSpline(PlainSpline{spline}, low - length / 2.0, high + length / 2.0, length / 2.0);
    }
    Continuation operator()(const geometry::RationalBSplineCurve& spline) const {
        return continuedSpline(RationalSpline{spline}, low - length / 2.0, high + length / 2.0, length / 2.0);
    }
    Continuation operator()(const geometry::TrimmedCurve& trimmed) const {
        // The basis is continued over the trim range widened by half its
        // length on both sides; reading it backwards mirrors that interval
        // onto itself.
        const ContinuationOf basis{low, high, length};
        Continuation inner = std::visit(basis, trimmed.basis());
        if (!inner.point) return {};
        if (trimmed.sameSense()) return inner;
        const double mirror = low + high;
        return {[basisPoint = std::move(inner.point), mirror](double t) { return basisPoint(mirror - t); },
                inner.reach};
    }
};

}  // namespace

Reach extendedCurve(const geometry::AnalyticCurve& curve, const geometry::Transform3& placement) {
    const geometry::ParameterDomain domain = curve.domain();
    const double low = domain.lower;
    const double high = domain.upper;
    Continuation continuation = std::visit(ContinuationOf{low, high, high - low}, curve.value());
    if (!continuation.point) {
        auto own = std::make_shared<const geometry::AnalyticCurve>(curve);
        continuation = {[own](double t) { return own->evaluate(t).point; }, 0.0};
    }
    const double lowEnd = low - continuation.reach;
    const double highEnd = high + continuation.reach;
    Reach reach;
    reach.low = lowEnd;
    reach.high = highEnd;
    reach.point = [point = std::move(continuation.point), placement, lowEnd, highEnd](double t) {
        return placement.applyToPoint(point(std::clamp(t, lowEnd, highEnd)));
    };
    return reach;
}

}  // namespace morvi::topology::face_move
