#include "geometry/enclosures/profile_enclosure.h"

#include <stdexcept>
#include <variant>
#include <vector>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/enclosures/knot_spans.h"
#include "geometry/enclosures/segment_enclosure.h"
#include "geometry/interval/patch_trig.h"
#include "geometry/pcurves/parametric_curve.h"

namespace morvi::geometry {
namespace {

void requireProfileDegree(std::size_t degree) {
    if (degree > kEnclosureDegreeBudget) throw std::length_error("Profile degree budget exceeded (maximum 32)");
}

struct ProfileBox {
    PatchInterval u;
    PatchInterval v;
    void include(const ParameterPoint2& p, bool first) {
        if (first) {
            u = pointInterval(p.u);
            v = pointInterval(p.v);
        } else {
            u = hull(u, pointInterval(p.u));
            v = hull(v, pointInterval(p.v));
        }
    }
};

PatchInterval shiftedBack(const PatchInterval& a, double origin) {
    return {topology::nextBelow(a.lo + origin), topology::nextAbove(a.hi + origin)};
}

ProfileEnclosure lineProfile(const ParameterLine& line, const PatchInterval& v) {
    const double dr = line.direction().u;
    const double dh = line.direction().v;
    return {v * pointInterval(dr) + pointInterval(line.origin().u),
            v * pointInterval(dh) + pointInterval(line.origin().v), pointInterval(dr), pointInterval(dh)};
}

template <typename Conic>
ProfileEnclosure conicProfile(const Conic& conic, const PatchInterval& v) {
    const PatchCosSin cs = angleCosSin(v);
    const double r0 = conic.centre().u, h0 = conic.centre().v;
    const double xr = conic.xAxis().u, xh = conic.xAxis().v;
    const double yr = conic.yAxis().u, yh = conic.yAxis().v;
    return {yr * cs.sin + (xr * cs.cos + pointInterval(r0)), yh * cs.sin + (xh * cs.cos + pointInterval(h0)),
            yr * cs.cos - xr * cs.sin, yh * cs.cos - xh * cs.sin};
}

ProfileEnclosure hull(const ProfileEnclosure& a, const ProfileEnclosure& b) {
    return {hull(a.radius, b.radius), hull(a.height, b.height), hull(a.dradius, b.dradius), hull(a.dheight, b.dheight)};
}

template <typename Curve, typename EncloseSpan>
ProfileEnclosure splineProfile(const Curve& curve, const std::vector<double>& knotValues,
                               const std::vector<double>& knots, std::size_t degree, const PatchInterval& v,
                               EncloseSpan encloseSpan) {
    const std::vector<PatchInterval> spans = knotSpansOf(v, knotValues, kEnclosureSpanBudget);
    if (spans.size() == 1) return encloseSpan(curve, v);
    if (!knotCrossingModeOn()) throw std::invalid_argument("Patch crosses an interior knot");
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (knotMultiplicity(knots, spans[i].lo) > degree) {
            throw std::invalid_argument("Patch crosses a discontinuous profile knot");
        }
    }
    ProfileEnclosure total = encloseSpan(curve, spans[0]);
    for (std::size_t i = 1; i < spans.size(); ++i) total = hull(total, encloseSpan(curve, spans[i]));
    return total;
}

}  // namespace

ProfileEnclosure profileEnclosure(const ParameterBSplineCurve& curve, const PatchInterval& range) {
    const std::size_t degree = curve.degree();
    requireProfileDegree(degree);
    const std::vector<ParameterPoint2>& controls = curve.controlPoints();
    const std::size_t k = patchSpan(curve.knots(), degree, controls.size(), range);
    const ParameterPoint2& origin = controls[k - degree];
    std::vector<PatchPoint>& points = profileWorkingPoints();
    points.clear();
    ProfileBox box;
    for (std::size_t j = k - degree; j <= k; ++j) {
        const ParameterPoint2& c = controls[j];
        box.include(c, j == k - degree);
        points.push_back({differenceOf(c.u, origin.u) * PatchInterval{1.0, 1.0},
                          differenceOf(c.v, origin.v) * PatchInterval{1.0, 1.0},
                          {0.0, 0.0},
                          {1.0, 1.0}});
    }
    const PatchPoint e = segmentEnclosure(points, degree, curve.knots(), k, range);
    const PatchPoint d = segmentDerivativeEnclosure(points, degree, curve.knots(), k, range);
    if (e.w.lo <= 0.0) throw std::runtime_error("Unresolved rational profile denominator");
    return {clampTo(shiftedBack(e.x, origin.u), box.u), clampTo(shiftedBack(e.y, origin.v), box.v), d.x, d.y};
}

ProfileEnclosure rationalProfileEnclosure(const ParameterRationalBSplineCurve& curve, const PatchInterval& range) {
    const ParameterBSplineCurve& numerator = curve.numerator();
    const std::size_t degree = numerator.degree();
    requireProfileDegree(degree);
    const std::vector<ParameterPoint2>& controls = curve.controlPoints();
    const std::vector<double>& weights = curve.weights();
    const std::vector<double>& knots = numerator.knots();
    const std::size_t k = patchSpan(knots, degree, controls.size(), range);
    double largest = 0.0;
    for (std::size_t j = k - degree; j <= k; ++j) largest = std::max(largest, weights[j]);
    if (largest == 0.0) throwUnresolvedPatchDenominator();
    const PatchInterval inverseLargest{topology::nextBelow(1.0 / largest), topology::nextAbove(1.0 / largest)};
    const ParameterPoint2& origin = controls[k - degree];
    std::vector<PatchPoint>& points = rationalProfileWorkingPoints();
    points.clear();
    ProfileBox box;
    for (std::size_t j = k - degree; j <= k; ++j) {
        const ParameterPoint2& c = controls[j];
        box.include(c, j == k - degree);
        const PatchInterval w = pointInterval(weights[j]) * inverseLargest;
        points.push_back({differenceOf(c.u, origin.u) * w, differenceOf(c.v, origin.v) * w, {0.0, 0.0}, w});
    }
    const PatchPoint e = segmentEnclosure(points, degree, knots, k, range);
    const PatchPoint d = segmentDerivativeEnclosure(points, degree, knots, k, range);
    if (e.w.lo <= 0.0) throw std::runtime_error("Unresolved rational profile denominator");
    const PatchInterval inverseW = reciprocal(e.w);
    const PatchInterval square = e.w * e.w;
    return {clampTo(e.x * inverseW + pointInterval(origin.u), box.u),
            clampTo(e.y * inverseW + pointInterval(origin.v), box.v), (d.x * e.w - e.x * d.w) / square,
            (d.y * e.w - e.y * d.w) / square};
}

ProfileEnclosure profileEnclosure(const ParametricCurve& profile, const PatchInterval& range) {
    return std::visit(
        [&](const auto& curve) -> ProfileEnclosure {
            using Kind = std::decay_t<decltype(curve)>;
            if constexpr (std::is_same_v<Kind, ParameterLine>) {
                return lineProfile(curve, range);
            } else if constexpr (std::is_same_v<Kind, ParameterBSplineCurve>) {
                return splineProfile(
                    curve, curve.knotValues(), curve.knots(), curve.degree(), range,
                    [](const ParameterBSplineCurve& c, const PatchInterval& r) { return profileEnclosure(c, r); });
            } else if constexpr (std::is_same_v<Kind, ParameterRationalBSplineCurve>) {
                const ParameterBSplineCurve& n = curve.numerator();
                return splineProfile(curve, n.knotValues(), n.knots(), n.degree(), range, rationalProfileEnclosure);
            } else {
                return conicProfile(curve, range);
            }
        },
        profile.value());
}

}  // namespace morvi::geometry
