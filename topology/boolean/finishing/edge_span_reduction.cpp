#include "topology/boolean/finishing/edge_span_reduction.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <variant>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/primitives/geometry_error.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

// Thrown by a cancelled poll inside the merge tests; deliberately no
// standard exception, so that the handlers that turn a failing edge into "no
// candidate" let it through.
struct SpanReductionCancelled {};

template <std::size_t N>
using SpanCoordinates = std::array<double, N>;

SpanCoordinates<3> spanCoordinates(const geometry::Point3& p) { return {p.x(), p.y(), p.z()}; }
SpanCoordinates<2> spanCoordinates(const geometry::ParameterPoint2& p) { return {p.u, p.v}; }
geometry::Point3 spanPointOf(const SpanCoordinates<3>& c) { return geometry::Point3(c[0], c[1], c[2]); }
geometry::ParameterPoint2 spanPointOf(const SpanCoordinates<2>& c) { return geometry::ParameterPoint2(c[0], c[1]); }

template <std::size_t N>
SpanCoordinates<N> spanLerp(const SpanCoordinates<N>& a, const SpanCoordinates<N>& b, double f) {
    SpanCoordinates<N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = a[i] + f * (b[i] - a[i]);
    return out;
}

template <std::size_t N>
using BezierSpan = std::array<SpanCoordinates<N>, 4>;

// The part of a cubic over [s0, s1] of its [0, 1], by de Casteljau.
template <std::size_t N>
BezierSpan<N> restrictedBezierSpan(BezierSpan<N> span, double s0, double s1) {
    auto split = [](const BezierSpan<N>& p, double f, bool keepLeft) {
        const SpanCoordinates<N> a = spanLerp(p[0], p[1], f);
        const SpanCoordinates<N> b = spanLerp(p[1], p[2], f);
        const SpanCoordinates<N> c = spanLerp(p[2], p[3], f);
        const SpanCoordinates<N> d = spanLerp(a, b, f);
        const SpanCoordinates<N> e = spanLerp(b, c, f);
        const SpanCoordinates<N> m = spanLerp(d, e, f);
        return keepLeft ? BezierSpan<N>{p[0], a, d, m} : BezierSpan<N>{m, e, c, p[3]};
    };
    if (s1 < 1.0) span = split(span, s1, true);
    if (s0 > 0.0) span = split(span, s0 / s1, false);
    return span;
}

template <std::size_t N>
BezierSpan<N> mergedBezierSpanOf(const std::vector<double>& u, const std::vector<SpanCoordinates<N>>& p, std::size_t a,
                                 std::size_t b) {
    const double width = u[b] - u[a];
    const double startScale = width / (u[a + 1] - u[a]);
    const double endScale = width / (u[b] - u[b - 1]);
    BezierSpan<N> q{p[3 * a], p[3 * a], p[3 * b], p[3 * b]};
    for (std::size_t i = 0; i < N; ++i) {
        q[1][i] = p[3 * a][i] + startScale * (p[3 * a + 1][i] - p[3 * a][i]);
        q[2][i] = p[3 * b][i] - endScale * (p[3 * b][i] - p[3 * b - 1][i]);
    }
    return q;
}

template <std::size_t N>
SpanCoordinates<N> bezierDeviationOf(const std::vector<double>& u, const std::vector<SpanCoordinates<N>>& p,
                                     std::size_t a, std::size_t b, const BezierSpan<N>& merged) {
    SpanCoordinates<N> worst{};
    const double width = u[b] - u[a];
    for (std::size_t k = a; k < b; ++k) {
        const BezierSpan<N> part = restrictedBezierSpan(merged, (u[k] - u[a]) / width, (u[k + 1] - u[a]) / width);
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t i = 0; i < N; ++i) worst[i] = std::max(worst[i], std::abs(part[j][i] - p[3 * k + j][i]));
    }
    return worst;
}

template <std::size_t N>
SpanCoordinates<N> spanBernstein(const BezierSpan<N>& q, double s) {
    const double r = 1.0 - s;
    SpanCoordinates<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = r * r * r * q[0][i] + 3 * r * r * s * q[1][i] + 3 * r * s * s * q[2][i] + s * s * s * q[3][i];
    return out;
}

template <std::size_t N>
SpanCoordinates<N> spanBernsteinDerivative(const BezierSpan<N>& q, double s) {
    const double r = 1.0 - s;
    SpanCoordinates<N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = 3 * (r * r * (q[1][i] - q[0][i]) + 2 * r * s * (q[2][i] - q[1][i]) + s * s * (q[3][i] - q[2][i]));
    return out;
}

template <class Point>
std::vector<SpanCoordinates<std::tuple_size_v<decltype(spanCoordinates(std::declval<Point>()))>>> spanCoordinateList(
    const std::vector<Point>& points) {
    std::vector<decltype(spanCoordinates(points.front()))> out;
    for (const Point& p : points) out.push_back(spanCoordinates(p));
    return out;
}

template <class Curve>
bool isBezierForm(const Curve& curve) {
    const std::vector<std::uint32_t>& m = curve.multiplicities();
    const std::size_t k = curve.knotValues().size();
    if (curve.degree() != 3 || curve.closed() || curve.periodic() || k < 2 || m.size() != k) return false;
    if (m.front() != 4 || m.back() != 4) return false;
    for (std::size_t i = 1; i + 1 < k; ++i)
        if (m[i] != 3) return false;
    return curve.controlPoints().size() == 3 * k - 2;
}

const geometry::SurfaceParameterDomain* spanSurfaceDomain(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> const geometry::SurfaceParameterDomain* {
            if constexpr (requires { s.domain(); })
                return &s.domain();
            else
                return nullptr;
        },
        surface.value());
}

geometry::SurfaceEvaluation evaluateSurfaceNear(const geometry::AnalyticSurface& surface, double u, double v) {
    if (const geometry::SurfaceParameterDomain* domain = spanSurfaceDomain(surface)) {
        auto onto = [](double x, const geometry::ParameterDomain& d) {
            const double slack = std::max(d.width(), 1.0) * 1e-12;
            if (x < d.lower && x >= d.lower - slack) return d.lower;
            if (x > d.upper && x <= d.upper + slack) return d.upper;
            return x;
        };
        u = onto(u, domain->u);
        v = onto(v, domain->v);
    }
    return std::visit([&](const auto& s) { return s.evaluate(u, v); }, surface.value());
}

struct PCurveSpanData {
    std::uint64_t index = 0;
    const geometry::AnalyticSurface* surface = nullptr;
    std::vector<double> knots;
    std::vector<SpanCoordinates<2>> controls;
    double uBound = 0.0;
    double vBound = 0.0;
    std::array<double, 4> box{};
};

struct SpanMergeContext {
    const std::vector<double>& knots;
    const std::vector<SpanCoordinates<3>>& controls;
    const std::vector<PCurveSpanData>& pcurves;
    double linear = 0.0;
    double angular = 0.0;
    const std::function<bool()>& cancel;
};

double spanNorm(const SpanCoordinates<3>& c) { return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]); }

void requireFiniteSpanVector(const SpanCoordinates<3>& c) {
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
        geometry::detail::throwInvalidArgument("Geometry spanCoordinates must be finite");
}

bool canMergeSpans(const SpanMergeContext& context, std::size_t c, std::size_t p) {
    if (context.cancel && context.cancel()) throw SpanReductionCancelled{};
    const double deviationLimit = context.linear / 40.0;
    const BezierSpan<3> q = mergedBezierSpanOf<3>(context.knots, context.controls, c, p);
    const SpanCoordinates<3> d = bezierDeviationOf<3>(context.knots, context.controls, c, p, q);
    if (spanNorm(d) > deviationLimit) return false;
    std::vector<BezierSpan<2>> images;
    for (const PCurveSpanData& data : context.pcurves) {
        const BezierSpan<2> r = mergedBezierSpanOf<2>(data.knots, data.controls, c, p);
        for (const SpanCoordinates<2>& point : r)
            if (point[0] < data.box[0] || point[0] > data.box[1] || point[1] < data.box[2] || point[1] > data.box[3])
                return false;
        const SpanCoordinates<2> dr = bezierDeviationOf<2>(data.knots, data.controls, c, p, r);
        if (data.uBound * dr[0] + data.vBound * dr[1] > deviationLimit) return false;
        images.push_back(r);
    }
    const SpanCoordinates<3> chord{q[3][0] - q[0][0], q[3][1] - q[0][1], q[3][2] - q[0][2]};
    const double chordLength = spanNorm(chord);
    const double h = chordLength > 0.0 ? std::min(1e-4, (context.linear / 10.0) / (2.0 * chordLength)) : 0.0;
    const double theta = 0.5 * std::max(h, std::sin(context.angular));
    for (int i = 0; i <= 32; ++i) {
        const double s = i / 32.0;
        const SpanCoordinates<3> t = spanBernsteinDerivative<3>(q, s);
        requireFiniteSpanVector(t);
        for (std::size_t k = 0; k < images.size(); ++k) {
            const SpanCoordinates<2> at = spanBernstein<2>(images[k], s);
            const SpanCoordinates<2> along = spanBernsteinDerivative<2>(images[k], s);
            geometry::Vector3 su(0, 0, 0);
            geometry::Vector3 sv(0, 0, 0);
            try {
                const geometry::SurfaceEvaluation e = evaluateSurfaceNear(*context.pcurves[k].surface, at[0], at[1]);
                su = e.derivativeU;
                sv = e.derivativeV;
            } catch (const std::exception&) {
                return false;
            }
            const SpanCoordinates<3> tp{su.x() * along[0] + sv.x() * along[1], su.y() * along[0] + sv.y() * along[1],
                                        su.z() * along[0] + sv.z() * along[1]};
            requireFiniteSpanVector(tp);
            const double nt = spanNorm(t);
            const double ntp = spanNorm(tp);
            if (nt <= 1e-15 || ntp <= 1e-15) return false;
            if (tp[0] * t[0] + tp[1] * t[1] + tp[2] * t[2] <= 0.0) return false;
            const SpanCoordinates<3> x{tp[1] * t[2] - tp[2] * t[1], tp[2] * t[0] - tp[0] * t[2],
                                       tp[0] * t[1] - tp[1] * t[0]};
            if (spanNorm(x) / (ntp * nt) > theta) return false;
        }
    }
    return true;
}

std::optional<EdgeSpanReduction> reduceBezierSpans(const SpanMergeContext& context) {
    const std::size_t spans = context.knots.size() - 1;
    std::vector<std::size_t> kept{0};
    std::size_t c = 0;
    for (;;) {
        std::size_t best = c + 1;
        std::optional<std::size_t> bad;
        for (std::size_t d = 2; c + d <= spans; d *= 2) {
            if (!canMergeSpans(context, c, c + d)) {
                bad = c + d;
                break;
            }
            best = c + d;
        }
        if (!bad && best < spans) {
            if (canMergeSpans(context, c, spans))
                best = spans;
            else
                bad = spans;
        }
        while (bad && best + 1 < *bad) {
            const std::size_t mid = best + (*bad - best) / 2;
            if (canMergeSpans(context, c, mid))
                best = mid;
            else
                bad = mid;
        }
        kept.push_back(best);
        if (best >= spans) break;
        c = best;
    }
    const std::size_t newSpans = kept.size() - 1;
    if (spans < 2 * newSpans) return std::nullopt;

    EdgeSpanReduction out;
    for (const std::size_t k : kept) out.knots.push_back(context.knots[k]);
    auto appendSpans = [&](const std::vector<double>& knots, const auto& controls, auto& into) {
        for (std::size_t i = 1; i < kept.size(); ++i) {
            const std::size_t a = kept[i - 1];
            const std::size_t b = kept[i];
            constexpr std::size_t n = std::tuple_size_v<std::decay_t<decltype(controls.front())>>;
            const BezierSpan<n> span = b == a + 1 ? BezierSpan<n>{controls[3 * a], controls[3 * a + 1],
                                                                  controls[3 * a + 2], controls[3 * a + 3]}
                                                  : mergedBezierSpanOf<n>(knots, controls, a, b);
            for (std::size_t j = i == 1 ? 0 : 1; j < 4; ++j) into.push_back(spanPointOf(span[j]));
        }
    };
    appendSpans(context.knots, context.controls, out.controls);
    for (const PCurveSpanData& data : context.pcurves) {
        out.pcurveControls.emplace_back();
        appendSpans(data.knots, data.controls, out.pcurveControls.back());
    }
    return out;
}

struct SpanCandidate {
    std::uint64_t curveIndex = 0;
    std::vector<std::uint64_t> pcurveIndices;
    EdgeSpanReduction reduction;
};

void writeSpanCandidate(BrepStorage& storage, const SpanCandidate& candidate) {
    const EdgeSpanReduction& r = candidate.reduction;
    const std::vector<std::uint32_t> multiplicities = bezierMultiplicities(r.knots.size());
    geometry::AnalyticCurve& curve = storage.curves.at(candidate.curveIndex);
    curve = geometry::BSplineCurve(curve.id(), 3, r.controls, r.knots, multiplicities, false, false);
    for (std::size_t k = 0; k < candidate.pcurveIndices.size(); ++k)
        storage.pCurves.at(candidate.pcurveIndices[k]).curve =
            geometry::ParameterBSplineCurve(3, r.pcurveControls[k], r.knots, multiplicities, false, false);
}

bool spanCandidateValidates(BrepStorage storage, const BrepValidationPolicy& policy, BrepValidationCache* cache,
                            std::shared_ptr<const Brep>& built) {
    built = makeBrep(std::move(storage));
    return (cache != nullptr ? validateBrepWithCache(*built, policy, *cache) : validateBrep(*built, policy)).valid;
}

}  // namespace

std::optional<BezierChain3> bezierChain3(const geometry::BSplineCurve& curve) {
    if (!isBezierForm(curve)) return std::nullopt;
    return BezierChain3{curve.knotValues(), curve.controlPoints()};
}

std::optional<BezierChain2> bezierChain2(const geometry::ParameterBSplineCurve& curve) {
    if (!isBezierForm(curve)) return std::nullopt;
    return BezierChain2{curve.knotValues(), curve.controlPoints()};
}

std::vector<std::uint32_t> bezierMultiplicities(std::size_t knotCount) {
    std::vector<std::uint32_t> m(knotCount, 3);
    if (!m.empty()) m.front() = m.back() = 4;
    return m;
}

std::array<geometry::Point3, 4> mergedBezierSpan3(const BezierChain3& chain, std::size_t a, std::size_t b) {
    const BezierSpan<3> s = mergedBezierSpanOf<3>(chain.knots, spanCoordinateList(chain.controls), a, b);
    return {spanPointOf(s[0]), spanPointOf(s[1]), spanPointOf(s[2]), spanPointOf(s[3])};
}

std::array<geometry::ParameterPoint2, 4> mergedBezierSpan2(const BezierChain2& chain, std::size_t a, std::size_t b) {
    const BezierSpan<2> s = mergedBezierSpanOf<2>(chain.knots, spanCoordinateList(chain.controls), a, b);
    return {spanPointOf(s[0]), spanPointOf(s[1]), spanPointOf(s[2]), spanPointOf(s[3])};
}

std::array<double, 3> bezierSpanDeviation3(const BezierChain3& chain, std::size_t a, std::size_t b,
                                           const std::array<geometry::Point3, 4>& merged) {
    const BezierSpan<3> q{spanCoordinates(merged[0]), spanCoordinates(merged[1]), spanCoordinates(merged[2]),
                          spanCoordinates(merged[3])};
    return bezierDeviationOf<3>(chain.knots, spanCoordinateList(chain.controls), a, b, q);
}

std::array<double, 2> bezierSpanDeviation2(const BezierChain2& chain, std::size_t a, std::size_t b,
                                           const std::array<geometry::ParameterPoint2, 4>& merged) {
    const BezierSpan<2> q{spanCoordinates(merged[0]), spanCoordinates(merged[1]), spanCoordinates(merged[2]),
                          spanCoordinates(merged[3])};
    return bezierDeviationOf<2>(chain.knots, spanCoordinateList(chain.controls), a, b, q);
}

std::optional<std::pair<double, double>> surfaceDerivativeBounds(const geometry::AnalyticSurface& surface,
                                                                 const std::array<double, 4>& box) {
    using geometry::SurfaceKind;
    const SurfaceKind kind = surface.kind();
    if (kind == SurfaceKind::revolution) return std::nullopt;
    std::vector<double> us{box[0], box[1]};
    std::vector<double> vs{box[2], box[3]};
    if (kind != SurfaceKind::planar) {
        const geometry::SurfaceParameterDomain& d = *spanSurfaceDomain(surface);
        const bool spline = kind == SurfaceKind::bspline || kind == SurfaceKind::rationalBSpline;
        if (spline || d.u.width() < 6.283185306179586) {
            us[0] = std::max(us[0], d.u.lower);
            us[1] = std::min(us[1], d.u.upper);
        }
        vs[0] = std::max(vs[0], d.v.lower);
        vs[1] = std::min(vs[1], d.v.upper);
        if (!(us[0] < us[1]) || !(vs[0] < vs[1])) return std::nullopt;
        if (spline) {
            const auto& knotsOf = [&](bool alongU) -> const std::vector<double>& {
                if (const auto* s = std::get_if<geometry::BSplineSurface>(&surface.value()))
                    return alongU ? s->knotValuesU() : s->knotValuesV();
                const auto& r = std::get<geometry::RationalBSplineSurface>(surface.value());
                return alongU ? r.base().knotValuesU() : r.base().knotValuesV();
            };
            auto cut = [](std::vector<double>& ends, const std::vector<double>& knots) {
                const double lo = ends.front();
                const double hi = ends.back();
                std::vector<double> out{lo};
                for (double k : knots)
                    if (k > lo && k < hi && k != out.back()) out.push_back(k);
                out.push_back(hi);
                ends = out;
            };
            cut(us, knotsOf(true));
            cut(vs, knotsOf(false));
        }
    }
    if ((us.size() - 1) * (vs.size() - 1) > 20000) return std::nullopt;
    double uBound = 0.0;
    double vBound = 0.0;
    auto magnitude = [](const geometry::PatchInterval(&c)[3]) {
        double sum = 0.0;
        for (const geometry::PatchInterval& x : c) {
            const double m = std::max(std::abs(x.lo), std::abs(x.hi));
            sum += m * m;
        }
        return std::sqrt(sum);
    };
    for (std::size_t i = 0; i + 1 < us.size(); ++i) {
        for (std::size_t j = 0; j + 1 < vs.size(); ++j) {
            const geometry::SurfaceEnclosure e =
                geometry::surfacePatchEnclosure(surface, {{us[i], us[i + 1]}, {vs[j], vs[j + 1]}});
            uBound = std::max(uBound, magnitude(e.derivativeU));
            vBound = std::max(vBound, magnitude(e.derivativeV));
        }
    }
    uBound *= 1.000000000001;
    vBound *= 1.000000000001;
    if (!std::isfinite(uBound) || !std::isfinite(vBound)) return std::nullopt;
    return std::pair{uBound, vBound};
}

std::optional<EdgeSpanReduction> edgeSpanReduction(const Brep& brep, const geometry::AnalyticCurve& curve,
                                                   const std::vector<std::uint64_t>& pcurveIndices,
                                                   double linearTolerance, double angularTolerance,
                                                   const std::function<bool()>& cancel) {
    const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value());
    if (spline == nullptr || spline->knotValues().size() < 9) return std::nullopt;
    const std::optional<BezierChain3> chain = bezierChain3(*spline);
    if (!chain) return std::nullopt;
    std::vector<PCurveSpanData> pcurves;
    for (const std::uint64_t index : pcurveIndices) {
        const PCurve& record = brep.storage.pCurves.at(index);
        const auto* p = std::get_if<geometry::ParameterBSplineCurve>(&record.curve.value());
        const geometry::AnalyticSurface* surface = brep.findSurface(record.surface);
        if (p == nullptr || surface == nullptr || p->knotValues() != spline->knotValues()) return std::nullopt;
        const std::optional<BezierChain2> image = bezierChain2(*p);
        if (!image) return std::nullopt;
        std::array<double, 4> box{image->controls.front().u, image->controls.front().u, image->controls.front().v,
                                  image->controls.front().v};
        for (const geometry::ParameterPoint2& q : image->controls) {
            box[0] = std::min(box[0], q.u);
            box[1] = std::max(box[1], q.u);
            box[2] = std::min(box[2], q.v);
            box[3] = std::max(box[3], q.v);
        }
        const double widen = 0.001 * std::max({box[1] - box[0], box[3] - box[2], 1e-6});
        box = {box[0] - widen, box[1] + widen, box[2] - widen, box[3] + widen};
        const std::optional<std::pair<double, double>> bounds = surfaceDerivativeBounds(*surface, box);
        if (!bounds) return std::nullopt;
        pcurves.push_back(
            {index, surface, image->knots, spanCoordinateList(image->controls), bounds->first, bounds->second, box});
    }
    const std::vector<SpanCoordinates<3>> controls = spanCoordinateList(chain->controls);
    const SpanMergeContext context{chain->knots, controls, pcurves, linearTolerance, angularTolerance, cancel};
    return reduceBezierSpans(context);
}

SolidUnionResult reduceEdgeSpans(SolidUnionResult result, BrepValidationPolicy policy, SolidUnionLimits,
                                 std::function<bool()> cancel) {
    if (!solidUnionCanGoOn(result)) return result;
    const Brep& brep = *result.brep;
    const double linear = policy.tolerance.linear;
    const double angular = policy.tolerance.angular;
    auto cancelled = [&] { return cancel && cancel(); };
    try {
        std::map<EdgeId, std::vector<std::uint64_t>> pcurvesOf;
        for (std::uint64_t i = 0; i < brep.storage.pCurves.size(); ++i)
            pcurvesOf[brep.storage.pCurves[i].edge].push_back(i);
        std::map<CurveId, std::uint64_t> curveIndex;
        for (std::uint64_t i = 0; i < brep.storage.curves.size(); ++i)
            curveIndex.emplace(brep.storage.curves[i].id(), i);

        std::vector<SpanCandidate> candidates;
        for (const Edge& edge : brep.storage.edges) {
            if (cancelled()) return cancelledSolidUnion();
            const auto curve = curveIndex.find(edge.curve);
            const auto pcurves = pcurvesOf.find(edge.id);
            if (curve == curveIndex.end() || pcurves == pcurvesOf.end()) continue;
            std::optional<EdgeSpanReduction> reduction;
            try {
                reduction = edgeSpanReduction(brep, brep.storage.curves[curve->second], pcurves->second, linear,
                                              angular, cancel);
            } catch (const std::exception&) {
                reduction.reset();
            }
            if (reduction) candidates.push_back({curve->second, pcurves->second, std::move(*reduction)});
        }
        if (candidates.empty()) return result;

        try {
            BrepStorage all = brep.storage;
            for (const SpanCandidate& candidate : candidates) writeSpanCandidate(all, candidate);
            std::shared_ptr<const Brep> built;
            if (spanCandidateValidates(std::move(all), policy, nullptr, built)) {
                result.brep = std::move(built);
                return result;
            }
            BrepValidationCache cache;
            BrepStorage accepted = brep.storage;
            bool any = false;
            for (const SpanCandidate& candidate : candidates) {
                if (cancelled()) return cancelledSolidUnion();
                BrepStorage trial = accepted;
                writeSpanCandidate(trial, candidate);
                if (!spanCandidateValidates(trial, policy, &cache, built)) continue;
                accepted = std::move(trial);
                any = true;
            }
            if (any) result.brep = makeBrep(std::move(accepted));
            return result;
        } catch (const std::exception&) {
            return result;
        }
    } catch (const SpanReductionCancelled&) {
        return cancelledSolidUnion();
    }
}

}  // namespace morvi::topology
