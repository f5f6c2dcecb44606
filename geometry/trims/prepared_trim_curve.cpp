#include "geometry/trims/prepared_trim_curve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/patch_trig.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/trims/trim_context.h"
#include "geometry/trims/trim_error.h"

namespace morvi::geometry {
namespace {

constexpr std::size_t maximumLiftControls = 100000;
constexpr std::size_t maximumLiftKnots = 20001;

struct SplineView {
    std::uint32_t degree;
    const std::vector<ParameterPoint2>* controls;
    const std::vector<double>* knotValues;
    const std::vector<std::uint32_t>* multiplicities;
    const std::vector<double>* knots;
    ParameterDomain domain;
    const std::vector<double>* weights;  // null for a non-rational spline
};

std::optional<SplineView> splineView(const ParametricCurve& curve) {
    if (const auto* b = std::get_if<ParameterBSplineCurve>(&curve.value())) {
        return SplineView{b->degree(), &b->controlPoints(), &b->knotValues(), &b->multiplicities(),
                          &b->knots(), b->domain(),         nullptr};
    }
    if (const auto* r = std::get_if<ParameterRationalBSplineCurve>(&curve.value())) {
        const ParameterBSplineCurve& n = r->numerator();
        return SplineView{n.degree(), &r->controlPoints(), &n.knotValues(), &n.multiplicities(),
                          &n.knots(), r->domain(),         &r->weights()};
    }
    return std::nullopt;
}

PatchInterval roundedOut(double lo, double hi) { return {topology::nextBelow(lo), topology::nextAbove(hi)}; }

PatchInterval scaledInterval(double s, const PatchInterval& x) {
    const double p = s * x.lo;
    const double q = s * x.hi;
    if (!std::isfinite(p) || !std::isfinite(q)) topology::throwPatchProductOverflow();
    return roundedOut(std::min(p, q), std::max(p, q));
}

PatchInterval lineCoordinate(double origin, double direction, double a, double b, bool revisionSet) {
    if (revisionSet && direction == 0.0) return {origin, origin};
    const double pa = direction * a;
    const double pb = direction * b;
    if (!std::isfinite(pa) || !std::isfinite(pb)) topology::throwPatchProductOverflow();
    const double low = topology::nextBelow(std::min(pa, pb));
    const double high = topology::nextAbove(std::max(pa, pb));
    return {topology::nextBelow(low + origin), topology::nextAbove(high + origin)};
}

TrimCurveEnclosure hullOf(const TrimCurveEnclosure& a, const TrimCurveEnclosure& b) {
    return {hull(a.u, b.u), hull(a.v, b.v), hull(a.du, b.du), hull(a.dv, b.dv)};
}

}  // namespace

double trimMidpoint(double a, double b) noexcept {
    constexpr double half = std::numeric_limits<double>::max() / 2.0;
    if (std::fabs(a) <= half && std::fabs(b) <= half) return (a + b) / 2.0;
    constexpr double tiny = 0x1p-1021;
    const double ha = std::fabs(a) >= tiny ? a / 2.0 : a;
    const double hb = std::fabs(b) >= tiny ? b / 2.0 : b;
    return ha + hb;
}

AnalyticSurface liftTrimCurve(const ParametricCurve& curve) {
    const std::optional<SplineView> spline = splineView(curve);
    if (!spline) throw std::invalid_argument("Only spline p-curves have a native UV lift");
    const std::size_t n = spline->controls->size();
    if (n > maximumLiftControls || spline->knotValues->size() > maximumLiftKnots)
        throw Error("trim_budget", "Native UV curve lift exceeds its control-point or knot budget");
    ControlNet net;
    net.reserve(n);
    for (const ParameterPoint2& p : *spline->controls) net.push_back({Point3(p.u, p.v, -1.0), Point3(p.u, p.v, 1.0)});
    const SurfaceId liftId(1, 1);
    if (spline->weights == nullptr) {
        return BSplineSurface(liftId, spline->degree, 1, std::move(net), *spline->knotValues, *spline->multiplicities,
                              {-1.0, 1.0}, {2, 2}, false, false, false, false);
    }
    std::vector<std::vector<double>> weights;
    weights.reserve(n);
    for (double w : *spline->weights) weights.push_back({w, w});
    return RationalBSplineSurface(liftId, spline->degree, 1, std::move(net), *spline->knotValues,
                                  *spline->multiplicities, {-1.0, 1.0}, {2, 2}, std::move(weights), false, false, false,
                                  false);
}

Curve::Curve(const ParametricCurve& curve, double lower, double upper) : curve_(&curve) {
    const ParameterDomain domain = curve.domain();
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower < upper) || lower < domain.lower ||
        upper > domain.upper)
        throw Error("trim_invalid", "Trim interval lies outside its native curve");
    const std::optional<SplineView> spline = splineView(curve);
    if (!spline) {
        spans_.push_back({lower, upper});
        return;
    }
    lifted_ = liftTrimCurve(curve);
    double s = lower;
    for (double k : *spline->knotValues) {
        if (s < k && k < upper) {
            spans_.push_back({s, k});
            s = k;
        }
    }
    spans_.push_back({s, upper});
    controls_ = *spline->controls;
    const std::size_t n = controls_.size();
    const std::size_t p = spline->degree;
    const std::vector<double>& knots = *spline->knots;
    spanBoxes_.reserve(spans_.size());
    controlRanges_.reserve(spans_.size());
    for (const PatchInterval& span : spans_) {
        auto m = static_cast<std::size_t>(std::upper_bound(knots.begin(), knots.end(), span.lo) - knots.begin());
        if (m > n) {
            m = n;
        } else if (m < p + 1) {
            m = p + 1;
        }
        TrimBox box{controls_[m - p - 1].u, controls_[m - p - 1].u, controls_[m - p - 1].v, controls_[m - p - 1].v};
        for (std::size_t i = m - p - 1; i < m; ++i) {
            box.uLower = std::min(box.uLower, controls_[i].u);
            box.uUpper = std::max(box.uUpper, controls_[i].u);
            box.vLower = std::min(box.vLower, controls_[i].v);
            box.vUpper = std::max(box.vUpper, controls_[i].v);
        }
        spanBoxes_.push_back(box);
        controlRanges_.emplace_back(m - p - 1, m);
    }
}

TrimCurveEnclosure Curve::cachedEnclosure(double a, double b) {
    // The whole range is asked for by every winding walk over a loop.
    const bool whole = std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(lower()) &&
                       std::bit_cast<std::uint64_t>(b) == std::bit_cast<std::uint64_t>(upper());
    if (!lifted_) return whole ? wholeEnclosure() : enclosure(a, b, EnclosureMode::positionsAndDerivatives);
    for (const RingEntry& entry : ring_) {
        if (entry.valid && entry.key.lo == a && entry.key.hi == b) return entry.enclosure;
    }
    const TrimCurveEnclosure result =
        whole ? wholeEnclosure() : enclosure(a, b, EnclosureMode::positionsAndDerivatives);
    RingEntry& slot = ring_[static_cast<std::size_t>(ringCount_) % ringSize];
    slot = {{a, b}, result, true};
    ++ringCount_;
    return result;
}

TrimCurveEnclosure Curve::wholeEnclosure() {
    const std::uint32_t revision = activeGeometryRevision();
    if (!whole_ || wholeRevision_ != revision) {
        whole_ = enclosure(lower(), upper(), EnclosureMode::positionsAndDerivatives);
        wholeRevision_ = revision;
    }
    return *whole_;
}

TrimCurveEnclosure Curve::enclosure(double a, double b, EnclosureMode mode) const {
    if (const auto* line = std::get_if<ParameterLine>(&curve_->value())) {
        const bool revisionSet = geometryRevisionInForce();
        const ParameterVector2& d = line->direction();
        return {lineCoordinate(line->origin().u, d.u, a, b, revisionSet),
                lineCoordinate(line->origin().v, d.v, a, b, revisionSet), PatchInterval{d.u, d.u},
                PatchInterval{d.v, d.v}};
    }
    if (const auto* circle = std::get_if<ParameterCircle>(&curve_->value()))
        return conicTrimEnclosure(circle->centre(), circle->xAxis(), circle->yAxis(), a, b);
    if (const auto* ellipse = std::get_if<ParameterEllipse>(&curve_->value()))
        return conicTrimEnclosure(ellipse->centre(), ellipse->xAxis(), ellipse->yAxis(), a, b);

    std::optional<TrimCurveEnclosure> result;
    const auto [first, end] = spanRange(a, b);
    for (std::size_t i = first; i < end; ++i) {
        const double lo = std::max(spans_[i].lo, a);
        const double hi = std::min(spans_[i].hi, b);
        if (lo > hi) continue;
        const PatchRectangle rectangle{{lo, hi}, {0.0, 0.0}};
        TrimCurveEnclosure piece{};
        if (mode == EnclosureMode::positionsAndDerivatives) {
            const SurfaceEnclosure e = surfacePatchEnclosure(*lifted_, rectangle);
            piece = {e.point[0], e.point[1], e.derivativeU[0], e.derivativeU[1]};
        } else {
            const BoundingBox3 box = surfaceBounds(*lifted_, rectangle);
            piece = {{box.minimum().x(), box.maximum().x()}, {box.minimum().y(), box.maximum().y()}, {}, {}};
        }
        result = result ? hullOf(*result, piece) : piece;
    }
    if (!result) throw Error("trim_invalid", "Trim bound has no native span");
    return *result;
}

std::pair<std::size_t, std::size_t> Curve::spanRange(double a, double b) const {
    if (std::isnan(a) || std::isnan(b)) return {0, spans_.size()};
    if (a > b) return {0, 0};
    const auto it =
        std::lower_bound(spans_.begin(), spans_.end(), a, [](const PatchInterval& s, double x) { return s.hi < x; });
    const auto first = static_cast<std::size_t>(it - spans_.begin());
    std::size_t end = first;
    while (end < spans_.size() && spans_[end].lo <= b) ++end;
    return {first, end};
}

std::optional<TrimCurveEnclosure> Curve::spanBoxHull(double a, double b) const {
    if (spanBoxes_.size() != spans_.size()) return std::nullopt;
    const auto [first, end] = spanRange(a, b);
    if (first >= end) return std::nullopt;
    TrimBox box = spanBoxes_[first];
    for (std::size_t i = first + 1; i < end; ++i) {
        box.uLower = std::min(box.uLower, spanBoxes_[i].uLower);
        box.uUpper = std::max(box.uUpper, spanBoxes_[i].uUpper);
        box.vLower = std::min(box.vLower, spanBoxes_[i].vLower);
        box.vUpper = std::max(box.vUpper, spanBoxes_[i].vUpper);
    }
    return TrimCurveEnclosure{{box.uLower, box.uUpper}, {box.vLower, box.vUpper}, {0.0, 0.0}, {0.0, 0.0}};
}

ParameterPoint2 Curve::pointAt(double t) {
    // Keyed by the bits, so that -0 and 0 stay apart as the computation may
    // treat them.
    const auto bits = std::bit_cast<std::uint64_t>(t);
    for (const PointEntry& entry : points_) {
        if (entry.valid && entry.parameterBits == bits) return entry.point;
    }
    const ParameterPoint2 point = computedPointAt(t);
    points_[pointCount_ % points_.size()] = {bits, point, true};
    ++pointCount_;
    return point;
}

ParameterPoint2 Curve::computedPointAt(double t) {
    if (lifted_) {
        if (std::optional<ParameterPoint2> knot = knotInterpolatedPoint(t, *curve_)) return *knot;
        const BoundingBox3 box = surfaceBounds(*lifted_, PatchRectangle{{t, t}, {0.0, 0.0}});
        return ParameterPoint2(trimMidpoint(box.minimum().x(), box.maximum().x()),
                               trimMidpoint(box.minimum().y(), box.maximum().y()));
    }
    const TrimCurveEnclosure e = cachedEnclosure(t, t);
    return ParameterPoint2(trimMidpoint(e.u.lo, e.u.hi), trimMidpoint(e.v.lo, e.v.hi));
}

const Curve::NearAnswer* Curve::knownNearParameters(const ParameterPoint2& point, double reach,
                                                    std::uint32_t revision) const {
    const auto u = std::bit_cast<std::uint64_t>(point.u);
    const auto v = std::bit_cast<std::uint64_t>(point.v);
    const auto r = std::bit_cast<std::uint64_t>(reach);
    const std::size_t filled = std::min<std::size_t>(nearCount_, near_.size());
    for (std::size_t i = 0; i < filled; ++i) {
        const NearAnswer& entry = near_[i];
        if (entry.pointU == u && entry.pointV == v && entry.reach == r && entry.revision == revision) return &entry;
    }
    return nullptr;
}

void Curve::rememberNearParameters(const ParameterPoint2& point, double reach, std::uint32_t revision,
                                   std::uint64_t charges, std::vector<PatchInterval> parameters) {
    near_[nearCount_ % near_.size()] = {std::bit_cast<std::uint64_t>(point.u),
                                        std::bit_cast<std::uint64_t>(point.v),
                                        std::bit_cast<std::uint64_t>(reach),
                                        revision,
                                        charges,
                                        std::move(parameters)};
    ++nearCount_;
}

std::vector<PatchInterval> Curve::exactParameters(const ParameterPoint2& p) const {
    std::vector<double> candidates{lower(), upper()};
    const auto* line = std::get_if<ParameterLine>(&curve_->value());
    if (line != nullptr) {
        const ParameterVector2& d = line->direction();
        candidates.push_back(std::fabs(d.u) >= std::fabs(d.v) ? (p.u - line->origin().u) / d.u
                                                              : (p.v - line->origin().v) / d.v);
    }
    std::vector<double> found;
    for (double t : candidates) {
        if (!(t >= lower() && t <= upper())) continue;
        const std::optional<ParameterPoint2> point = exactTrimPoint(*curve_, t);
        if (!point || point->u != p.u || point->v != p.v) continue;
        if (std::find(found.begin(), found.end(), t) == found.end()) found.push_back(t);
    }
    std::vector<PatchInterval> result;
    for (double t : found) result.push_back({t, t});
    if (!result.empty() || line == nullptr || !geometryRevisionAtLeast(kRevisionLineTrimNearParameters)) return result;
    const ParameterVector2& d = line->direction();
    const ParameterPoint2& o = line->origin();
    double e = std::numeric_limits<double>::quiet_NaN();
    if (d.v == 0.0 && d.u != 0.0 && p.v == o.v) e = (p.u - o.u) / d.u;
    if (d.u == 0.0 && d.v != 0.0 && p.u == o.u) e = (p.v - o.v) / d.v;
    if (!std::isfinite(e)) return result;
    const double lo = std::max(std::nextafter(e, -INFINITY), lower());
    const double hi = std::min(std::nextafter(e, INFINITY), upper());
    if (lo <= hi) result.push_back({lo, hi});
    return result;
}

bool Curve::clearOfLine(double a, double b, const Curve& other, double lineLower, double lineUpper,
                        double tolerance) const {
    const auto* line = std::get_if<ParameterLine>(&other.curve().value());
    if (line == nullptr || controlRanges_.size() != spans_.size() || spans_.empty()) return false;
    const ParameterPoint2& o = line->origin();
    const ParameterVector2& d = line->direction();
    const double n2 = d.u * d.u + d.v * d.v;
    const double n = std::sqrt(n2);
    if (!(n2 > 0.0) || !std::isfinite(n2) || !(n > 0.0) || !std::isfinite(n)) return false;
    double scale = std::max({std::fabs(o.u), std::fabs(o.v), std::fabs(lineLower) * n, std::fabs(lineUpper) * n});
    double lambdaMin = INFINITY, lambdaMax = -INFINITY, deltaMin = INFINITY, deltaMax = -INFINITY;
    bool any = false;
    const auto [first, end] = spanRange(a, b);
    for (std::size_t s = first; s < end; ++s) {
        for (std::uint64_t i = controlRanges_[s].first; i < controlRanges_[s].second; ++i) {
            const ParameterPoint2& q = controls_[i];
            any = true;
            scale = std::max({scale, std::fabs(q.u), std::fabs(q.v)});
            const double lambda = ((q.u - o.u) * d.u + (q.v - o.v) * d.v) / n2;
            const double delta = ((q.v - o.v) * d.u - (q.u - o.u) * d.v) / n;
            lambdaMin = std::min(lambdaMin, lambda);
            lambdaMax = std::max(lambdaMax, lambda);
            deltaMin = std::min(deltaMin, delta);
            deltaMax = std::max(deltaMax, delta);
        }
    }
    if (!any) return false;
    const double eps = (scale + 1.0) * 1e-12 + tolerance;
    return deltaMin > eps || deltaMax < -eps || lambdaMin > lineUpper + eps / n || lambdaMax < lineLower - eps / n;
}

bool Curve::clearOfCircle(double a, double b, const Curve& other, double tolerance) const {
    const auto* circle = std::get_if<ParameterCircle>(&other.curve().value());
    if (circle == nullptr || spans_.empty() || controlRanges_.size() != spans_.size()) return false;
    const ParameterPoint2& c = circle->centre();
    const double g = std::hypot(circle->xAxis().u, circle->xAxis().v);
    const double h = std::hypot(circle->yAxis().u, circle->yAxis().v);
    if (!(g > 0.0) || !std::isfinite(g) || !(h > 0.0) || !std::isfinite(h)) return false;
    const double l = std::fabs(g - h);
    const double m = std::max(g, h);
    if (l > 1e-9 * m) return false;
    const double k = std::fabs(circle->xAxis().u * circle->yAxis().u + circle->xAxis().v * circle->yAxis().v) / m;
    if (k > 1e-9 * m) return false;
    const double outer = m + l + k;
    const double inner = std::min(g, h) - (l + k);
    double scale = std::max({std::fabs(c.u), std::fabs(c.v), outer});
    double farthest = 0.0;
    double sumU = 0.0, sumV = 0.0;
    std::vector<ParameterVector2> offsets;
    const auto [first, end] = spanRange(a, b);
    for (std::size_t s = first; s < end; ++s) {
        for (std::uint64_t i = controlRanges_[s].first; i < controlRanges_[s].second; ++i) {
            const ParameterPoint2& q = controls_[i];
            scale = std::max({scale, std::fabs(q.u), std::fabs(q.v)});
            const ParameterVector2 off{q.u - c.u, q.v - c.v};
            farthest = std::max(farthest, std::hypot(off.u, off.v));
            sumU += off.u;
            sumV += off.v;
            offsets.push_back(off);
        }
    }
    if (offsets.empty()) return false;
    const double eps = (scale + 1.0) * 1e-12 + tolerance;
    if (farthest < inner - eps) return true;
    const double length = std::hypot(sumU, sumV);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    double nearest = INFINITY;
    for (const ParameterVector2& off : offsets) nearest = std::min(nearest, (off.u * sumU + off.v * sumV) / length);
    return nearest > eps + outer;
}

TrimCurveEnclosure conicTrimEnclosure(const ParameterPoint2& centre, const ParameterVector2& xAxis,
                                      const ParameterVector2& yAxis, double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b) || a > b) throw std::invalid_argument("Invalid trigonometric interval");
    const PatchCosSin cs = angleCosSin({a, b});
    const PatchInterval& c = cs.cos;
    const PatchInterval& s = cs.sin;
    const PatchInterval yuS = scaledInterval(yAxis.u, s);
    const PatchInterval u = (pointInterval(centre.u) + scaledInterval(xAxis.u, c)) + yuS;
    const PatchInterval yvS = scaledInterval(yAxis.v, s);
    const PatchInterval v = (pointInterval(centre.v) + scaledInterval(xAxis.v, c)) + yvS;
    const PatchInterval du = scaledInterval(yAxis.u, c) - scaledInterval(xAxis.u, s);
    const PatchInterval dv = scaledInterval(yAxis.v, c) - scaledInterval(xAxis.v, s);
    return {u, v, du, dv};
}

std::optional<double> exactProductSum(double a, double b, double c) {
    const double p = b * c;
    if (!std::isfinite(p)) return std::nullopt;
    if (!(b == 0.0 || c == 0.0 || std::fabs(p) >= 0x1p-970)) return std::nullopt;
    if (std::fma(b, c, -p) != 0.0) return std::nullopt;
    const double s = p + a;
    if (!std::isfinite(s)) return std::nullopt;
    const double bv = s - a;
    const double residual = (a - (s - bv)) + (p - bv);
    if (residual != 0.0) return std::nullopt;
    return s;
}

std::optional<ParameterPoint2> exactTrimPoint(const ParametricCurve& curve, double t) {
    if (const auto* line = std::get_if<ParameterLine>(&curve.value())) {
        const std::optional<double> u = exactProductSum(line->origin().u, t, line->direction().u);
        const std::optional<double> v = exactProductSum(line->origin().v, t, line->direction().v);
        if (!u || !v) return std::nullopt;
        return ParameterPoint2(*u, *v);
    }
    const std::optional<SplineView> spline = splineView(curve);
    if (!spline) return std::nullopt;
    const std::uint32_t full = spline->degree + 1;
    if (t == spline->domain.lower && t == spline->knotValues->front() && spline->multiplicities->front() == full)
        return spline->controls->front();
    if (t == spline->domain.upper && t == spline->knotValues->back() && spline->multiplicities->back() == full)
        return spline->controls->back();
    return std::nullopt;
}

std::optional<ParameterPoint2> knotInterpolatedPoint(double t, const ParametricCurve& curve) {
    const std::optional<SplineView> spline = splineView(curve);
    if (!spline) return std::nullopt;
    const std::vector<double>& values = *spline->knotValues;
    const auto it = std::lower_bound(values.begin(), values.end(), t);
    if (it == values.end() || *it != t) return std::nullopt;
    const std::uint32_t r = (*spline->multiplicities)[static_cast<std::size_t>(it - values.begin())];
    const std::uint32_t p = spline->degree;
    if (t == spline->domain.lower && r == p + 1) return spline->controls->front();
    if (t == spline->domain.upper && r == p + 1) return spline->controls->back();
    if (t > spline->domain.lower && t < spline->domain.upper && r == p) {
        const std::vector<double>& knots = *spline->knots;
        const auto count = static_cast<std::size_t>(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin());
        if (count < p + 1 || count - p - 1 >= spline->controls->size()) return std::nullopt;
        return (*spline->controls)[count - p - 1];
    }
    return std::nullopt;
}

SurfaceParameterDomain parameterBounds(const ParametricCurve& curve, const ParameterDomain& range) {
    Curve prepared(curve, range.lower, range.upper);
    const bool plainSpline = prepared.lifted() && std::holds_alternative<ParameterBSplineCurve>(curve.value());
    std::optional<TrimCurveEnclosure> box;
    for (const PatchInterval& span : prepared.spans()) {
        const TrimCurveEnclosure e = plainSpline ? prepared.enclosure(span.lo, span.hi, EnclosureMode::positions)
                                                 : prepared.cachedEnclosure(span.lo, span.hi);
        box = box ? hullOf(*box, e) : e;
    }
    return SurfaceParameterDomain{{box->u.lo, box->u.hi}, {box->v.lo, box->v.hi}};
}

bool farFromTrimBox(const PatchInterval& u, const PatchInterval& v, const ParameterPoint2& point, double tolerance) {
    const auto beyond = [tolerance](double low, double high) {
        const double d = low - high;
        // An infinite difference is a breakdown of the arithmetic, not a
        // distance: nextBelow throws on it.
        return topology::nextBelow(d) > tolerance;
    };
    if (beyond(u.lo, point.u) || beyond(point.u, u.hi)) return true;
    return beyond(v.lo, point.v) || beyond(point.v, v.hi);
}

}  // namespace morvi::geometry
