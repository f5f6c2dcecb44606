#include "geometry/trims/trim_contacts.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/trims/trim_error.h"

namespace morvi::geometry {
namespace {

bool sameContact(const TrimContact& a, const TrimContact& b) {
    return a.first.lo == b.first.lo && a.first.hi == b.first.hi && a.second.lo == b.second.lo &&
           a.second.hi == b.second.hi;
}

void appendUnique(std::vector<TrimContact>& list, const TrimContact& contact) {
    for (const TrimContact& existing : list) {
        if (sameContact(existing, contact)) return;
    }
    list.push_back(contact);
}

void include(std::optional<TrimBox>& box, const ParameterPoint2& p) {
    if (!box) {
        box = TrimBox{p.u, p.u, p.v, p.v};
        return;
    }
    box->uLower = std::min(box->uLower, p.u);
    box->uUpper = std::max(box->uUpper, p.u);
    box->vLower = std::min(box->vLower, p.v);
    box->vUpper = std::max(box->vUpper, p.v);
}

double distanceTo(Curve& curve, double t, const ParameterPoint2& point) {
    const ParameterPoint2 p = curve.pointAt(t);
    return std::hypot(p.u - point.u, p.v - point.v);
}

double lerp(double a, double b, double f) { return std::lerp(a, b, f); }

std::vector<PatchInterval> searchParametersNearPoint(TrimContext& context, Curve& curve, const ParameterPoint2& point,
                                                     double tau) {
    std::vector<PatchInterval> result;
    const bool boxesPerSpan = curve.lifted() && curve.spanBoxes().size() == curve.spans().size();
    for (const PatchInterval& span : curve.spans()) {
        const double lo = span.lo;
        const double hi = span.hi;
        if (curve.lifted()) {
            if (boxesPerSpan) {
                const std::optional<TrimCurveEnclosure> box = curve.spanBoxHull(lo, hi);
                if (box && farFromTrimBox(box->u, box->v, point, tau)) continue;
            }
        } else {
            const TrimCurveEnclosure e = curve.enclosure(lo, hi, EnclosureMode::positionsAndDerivatives);
            if (farFromTrimBox(e.u, e.v, point, tau)) continue;
        }
        context.charge();
        double best = lo;
        double bestDistance = INFINITY;
        for (int i = 0; i <= 16; ++i) {
            const double t = lerp(lo, hi, i / 16.0);
            const double d = distanceTo(curve, t, point);
            if (d < bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
        const double w = (hi - lo) / 16.0;
        double e = std::max(best - w, lo);
        double f = std::min(best + w, hi);
        for (int round = 0; round < 200 && e < f; ++round) {
            const double m = (f - e) / 3.0;
            const double t1 = e + m;
            const double t2 = f - m;
            if (t1 == e || t2 == f) break;
            if (distanceTo(curve, t1, point) <= distanceTo(curve, t2, point)) {
                f = t2;
            } else {
                e = t1;
            }
        }
        const double h = trimMidpoint(e, f);
        if (distanceTo(curve, h, point) > tau) continue;
        const bool duplicate = std::any_of(result.begin(), result.end(), [h](const PatchInterval& found) {
            return std::fabs(found.lo - h) <= 1e-12 * std::max(1.0, std::fabs(h));
        });
        if (!duplicate) result.push_back({h, h});
    }
    return result;
}

}  // namespace

std::vector<PatchInterval> trimParametersNearPoint(TrimContext& context, Curve& curve, const ParameterPoint2& point) {
    const std::uint32_t revision = activeGeometryRevision();
    if (!geometryRevisionAtLeast(kRevisionTrimParametersNearPoint)) return {};
    const double tau = 0.001 * context.tolerance;
    if (const Curve::NearAnswer* known = curve.knownNearParameters(point, tau, revision)) {
        // The same charges again, so that an exhausted budget or a cancel
        // stops here exactly where it would have stopped the search.
        for (std::uint64_t i = 0; i < known->charges; ++i) context.charge();
        return known->parameters;
    }
    const std::uint64_t before = context.work.used();
    std::vector<PatchInterval> result = searchParametersNearPoint(context, curve, point, tau);
    curve.rememberNearParameters(point, tau, revision, context.work.used() - before, result);
    return result;
}

void collectEndpointContacts(EndpointContacts& contacts, Curve& a, Curve& b, bool swapped) {
    for (const double t : {a.spans().front().lo, a.spans().back().hi}) {
        std::optional<ParameterPoint2> point = exactTrimPoint(a.curve(), t);
        const bool exact = point.has_value();
        if (!exact) {
            const bool conic = std::holds_alternative<ParameterCircle>(a.curve().value()) ||
                               std::holds_alternative<ParameterEllipse>(a.curve().value());
            if (!geometryRevisionAtLeast(kRevisionApproximateConicEnds) || !conic) continue;
            const TrimCurveEnclosure e = a.cachedEnclosure(t, t);
            point = ParameterPoint2(trimMidpoint(e.u.lo, e.u.hi), trimMidpoint(e.v.lo, e.v.hi));
        }
        std::vector<PatchInterval> found;
        bool located = false;
        if (exact) found = b.exactParameters(*point);
        if (found.empty()) {
            found = trimParametersNearPoint(contacts.context, b, *point);
            located = true;
        }
        for (const PatchInterval& on : found) {
            const PatchInterval end{t, t};
            const TrimContact contact = swapped ? TrimContact{on, end} : TrimContact{end, on};
            appendUnique(contacts.all, contact);
            if (located && !swapped && exact) appendUnique(contacts.located, contact);
        }
    }
}

LineOrCircle lineOrCircle(const Curve& curve) {
    LineOrCircle result;
    result.lower = curve.lower();
    result.upper = curve.upper();
    if (const auto* line = std::get_if<ParameterLine>(&curve.curve().value())) {
        result.line = line;
        result.speed = std::hypot(line->direction().u, line->direction().v);
        result.valid = result.speed > 0.0;
        return result;
    }
    if (const auto* circle = std::get_if<ParameterCircle>(&curve.curve().value())) {
        const double r = std::hypot(circle->xAxis().u, circle->xAxis().v);
        const double ry = std::hypot(circle->yAxis().u, circle->yAxis().v);
        const double dot = circle->xAxis().u * circle->yAxis().u + circle->xAxis().v * circle->yAxis().v;
        if (r > 0.0 && std::fabs(ry - r) <= 1e-12 * r && std::fabs(dot) <= 1e-12 * r * r) {
            result.circle = circle;
            result.radius = r;
            result.speed = r;
            result.valid = true;
        }
    }
    return result;
}

StraightTrimCurve straightTrimCurve(const Curve& curve) {
    if (const auto* line = std::get_if<ParameterLine>(&curve.curve().value()))
        return {line->origin(), line->direction(), true};
    const auto* spline = std::get_if<ParameterBSplineCurve>(&curve.curve().value());
    if (spline == nullptr || spline->controlPoints().size() < 2) return {};
    const std::vector<ParameterPoint2>& points = spline->controlPoints();
    const ParameterPoint2& first = points.front();
    const ParameterVector2 chord = difference2d(points.back(), first);
    const double length = std::hypot(chord.u, chord.v);
    if (!(length > 0.0)) return {};
    for (const ParameterPoint2& q : points) {
        if (std::fabs(chord.v * (q.u - first.u) - chord.u * (q.v - first.v)) / length > (length + 1.0) * 1e-12)
            return {};
    }
    return {first, chord, true};
}

std::vector<double> lineOrCircleParameters(double tolerance, const LineOrCircle& curve, const ParameterPoint2& point,
                                           bool& nearEnd) {
    std::vector<double> result;
    const double epsilon = tolerance * 256.0 / curve.speed;
    const auto consider = [&](double x) {
        if (std::fabs(x - curve.lower) <= epsilon || std::fabs(x - curve.upper) <= epsilon) nearEnd = true;
        if (curve.lower < x && x < curve.upper) result.push_back(x);
    };
    if (curve.line != nullptr) {
        const ParameterPoint2& o = curve.line->origin();
        const ParameterVector2& d = curve.line->direction();
        consider(((point.u - o.u) * d.u + (point.v - o.v) * d.v) / (d.u * d.u + d.v * d.v));
        return result;
    }
    if (curve.circle == nullptr) return result;
    const ParameterPoint2& c = curve.circle->centre();
    const ParameterVector2& x = curve.circle->xAxis();
    const ParameterVector2& y = curve.circle->yAxis();
    const double du = point.u - c.u;
    const double dv = point.v - c.v;
    const double alpha = std::atan2(du * y.u + dv * y.v, du * x.u + dv * x.v);
    for (double k = std::ceil((curve.lower - epsilon - alpha) / twoPi); alpha + twoPi * k <= curve.upper + epsilon;
         k += 1.0)
        consider(alpha + twoPi * k);
    return result;
}

std::optional<double> projectionParameter(const ParametricCurve& curve, double lo, double hi,
                                          const StraightTrimCurve& straight, double length, double pa, double pb,
                                          double x) {
    if (!(x > std::min(pa, pb) && x < std::max(pa, pb))) return std::nullopt;
    const double length2 = length * length;
    const auto projection = [&](double t) {
        const ParameterPoint2 p = curve.evaluate(t).point;
        return ((p.u - straight.origin.u) * straight.direction.u + (p.v - straight.origin.v) * straight.direction.v) /
               length2;
    };
    const bool increasing = pb > pa;
    double a = lo;
    double b = hi;
    for (int i = 0; i < 200; ++i) {
        const double m = trimMidpoint(a, b);
        if (m == a || m == b) break;
        if ((projection(m) < x) == increasing) {
            a = m;
        } else {
            b = m;
        }
    }
    return trimMidpoint(a, b);
}

void coarseTrimCurveBox(std::optional<TrimBox>& box, const ParametricCurve& curve, double lo, double hi) {
    if (const auto* spline = std::get_if<ParameterBSplineCurve>(&curve.value())) {
        for (const ParameterPoint2& p : spline->controlPoints()) include(box, p);
        return;
    }
    if (const auto* rational = std::get_if<ParameterRationalBSplineCurve>(&curve.value())) {
        for (const ParameterPoint2& p : rational->controlPoints()) include(box, p);
        return;
    }
    const auto conicBox = [&box](const ParameterPoint2& c, const ParameterVector2& x, const ParameterVector2& y) {
        const double eu = std::fabs(x.u) + std::fabs(y.u);
        const double ev = std::fabs(x.v) + std::fabs(y.v);
        include(box, ParameterPoint2(c.u - eu, c.v - ev));
        include(box, ParameterPoint2(c.u + eu, c.v + ev));
    };
    if (const auto* circle = std::get_if<ParameterCircle>(&curve.value())) {
        conicBox(circle->centre(), circle->xAxis(), circle->yAxis());
        return;
    }
    if (const auto* ellipse = std::get_if<ParameterEllipse>(&curve.value())) {
        conicBox(ellipse->centre(), ellipse->xAxis(), ellipse->yAxis());
        return;
    }
    const auto& line = std::get<ParameterLine>(curve.value());
    include(box, line.evaluate(lo).point);
    include(box, line.evaluate(hi).point);
}

}  // namespace morvi::geometry
