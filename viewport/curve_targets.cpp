#include "viewport/curve_targets.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/parameter_domain.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::viewport {

namespace {

constexpr double kGaussNodes[4] = {0.0, 0.4058451513773972, 0.7415311855993945, 0.9491079123427585};
constexpr double kGaussWeights[4] = {0.4179591836734694, 0.3818300505051189, 0.2797053914892766,
                                     0.1294849661688697};
constexpr int kArcLengthDepth = 48;
constexpr int kNewtonSteps = 60;
// Depth 48 alone would allow 2^48 spans; a table this long means the
// tolerance cannot be met in any useful time.
constexpr std::size_t kMaximumArcLengthSpans = std::size_t(1) << 20;
constexpr const char* kLengthToleranceUnmet = "Curve length tolerance was not reached";

double speedAt(const geometry::AnalyticCurve& curve, double t) { return curve.evaluate(t).derivative.length(); }

bool nonZeroWords(std::uint64_t a, std::uint64_t b) noexcept { return a != 0 && b != 0; }

std::optional<ResolvedCurvePoint> refuseTarget(std::string* code, const char* reason) {
    if (code != nullptr) *code = reason;
    return std::nullopt;
}

void appendBasisKnots(const geometry::TrimmedCurve& trimmed, double lower, double upper, std::vector<double>& out) {
    const auto* basis = std::get_if<geometry::BSplineCurve>(&trimmed.basis());
    if (basis == nullptr) return;
    for (const double knot : basis->knots()) {
        const double k = trimmed.sameSense() ? knot : lower + upper - knot;
        if (k > lower && k < upper) out.push_back(k);
    }
}

}  // namespace

std::vector<double> curveBreakpoints(const geometry::AnalyticCurve& curve) {
    const geometry::ParameterDomain domain = curve.domain();
    std::vector<double> points{domain.lower, domain.upper};
    const auto insideKnots = [&](const std::vector<double>& knots) {
        for (const double k : knots) {
            if (k > domain.lower && k < domain.upper) points.push_back(k);
        }
    };
    if (const auto* bspline = std::get_if<geometry::BSplineCurve>(&curve.value())) {
        insideKnots(bspline->knots());
    } else if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value())) {
        insideKnots(rational->base().knots());
    } else if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value())) {
        appendBasisKnots(*trimmed, domain.lower, domain.upper, points);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

double arcLength(const geometry::AnalyticCurve& curve, double a, double b) {
    const double half = (b - a) / 2.0;
    const double middle = (a + b) / 2.0;
    double sum = kGaussWeights[0] * speedAt(curve, middle);
    for (int i = 1; i < 4; ++i) {
        sum += kGaussWeights[i] * (speedAt(curve, middle - half * kGaussNodes[i]) +
                                   speedAt(curve, middle + half * kGaussNodes[i]));
    }
    return sum * half;
}

void refineArcLength(const geometry::AnalyticCurve& curve, const ArcLengthSpan& span, double tolerancePerParameter,
                     int depth, std::vector<ArcLengthSpan>& out) {
    const double m = std::midpoint(span.start, span.end);
    const double first = arcLength(curve, span.start, m);
    const double second = arcLength(curve, m, span.end);
    const double error = std::abs(first + second - span.length);
    if (error <= (span.end - span.start) * tolerancePerParameter || error <= (first + second) * std::ldexp(1.0, -46)) {
        if (out.size() + 2 > kMaximumArcLengthSpans) throw std::runtime_error(kLengthToleranceUnmet);
        out.push_back({span.start, m, first});
        out.push_back({m, span.end, second});
        return;
    }
    if (depth <= 0 || out.size() >= kMaximumArcLengthSpans) throw std::runtime_error(kLengthToleranceUnmet);
    refineArcLength(curve, {span.start, m, first}, tolerancePerParameter, depth - 1, out);
    refineArcLength(curve, {m, span.end, second}, tolerancePerParameter, depth - 1, out);
}

std::vector<ArcLengthSpan> arcLengthTable(const geometry::AnalyticCurve& curve, double tolerance) {
    const std::vector<double> breaks = curveBreakpoints(curve);
    const double q = tolerance / curve.domain().width();
    std::vector<ArcLengthSpan> table;
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        for (int part = 0; part < 4; ++part) {
            const double a = std::lerp(breaks[i - 1], breaks[i], part / 4.0);
            const double b = std::lerp(breaks[i - 1], breaks[i], (part + 1) / 4.0);
            refineArcLength(curve, {a, b, arcLength(curve, a, b)}, q, kArcLengthDepth, table);
        }
    }
    return table;
}

double midParameterByLength(const geometry::AnalyticCurve& curve, double tolerance) {
    const geometry::ParameterDomain domain = curve.domain();
    const double middle = std::midpoint(domain.lower, domain.upper);
    const geometry::CurveKind kind = curve.kind();
    if (kind == geometry::CurveKind::straightLine || kind == geometry::CurveKind::circular) return middle;
    const std::vector<ArcLengthSpan> table = arcLengthTable(curve, tolerance / 2.0);
    double total = 0.0;
    for (const ArcLengthSpan& span : table) total += span.length;
    const double half = total / 2.0;
    if (tolerance >= total || table.empty()) return middle;
    std::size_t index = 0;
    double before = 0.0;
    while (index + 1 < table.size() && before + table[index].length < half) {
        before += table[index].length;
        ++index;
    }
    const ArcLengthSpan& span = table[index];
    double lower = span.start;
    double upper = span.end;
    double t = span.length > 0.0 ? std::lerp(span.start, span.end, std::clamp((half - before) / span.length, 0.0, 1.0))
                                 : std::midpoint(span.start, span.end);
    for (int step = 0; step < kNewtonSteps; ++step) {
        const double g = arcLength(curve, span.start, t) + before - half;
        if (std::abs(g) <= tolerance / 2.0) break;
        if (g < 0.0) {
            lower = t;
        } else {
            upper = t;
        }
        const double speed = speedAt(curve, t);
        t = speed == 0.0 ? lower : t - g / speed;
        if (!(t > lower && t < upper)) t = std::midpoint(lower, upper);
    }
    return t;
}

std::optional<ResolvedCurvePoint> resolveCurveTargetPoint(const CurvePointTarget& target,
                                                          CurveTargetRevisionId currentRevision,
                                                          const topology::Brep& brep, double tolerance,
                                                          std::string* code,
                                                          std::optional<CurveTargetEdgeId> edgeOverride) {
    if (target.kind != 0 || !nonZeroWords(target.edge.namespaceWord(), target.edge.value())) {
        return refuseTarget(code, "curve_target_not_brep_edge");
    }
    if (!nonZeroWords(target.revision.namespaceWord(), target.revision.value()) || target.revision != currentRevision) {
        return refuseTarget(code, "curve_target_stale_revision");
    }
    if (!std::isfinite(tolerance) || tolerance <= 0.0) return refuseTarget(code, "curve_target_invalid_tolerance");
    const topology::Edge* edge = brep.findEdge(edgeOverride ? *edgeOverride : target.edge);
    const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
    if (curve == nullptr) return refuseTarget(code, "curve_target_missing_edge");
    try {
        if (target.pointKind == 2) {
            double t = 0.0;
            try {
                t = midParameterByLength(*curve, tolerance);
            } catch (const std::exception&) {
                return refuseTarget(code, "curve_target_length_tolerance_unmet");
            }
            ResolvedCurvePoint resolved{curve->evaluate(t).point, t, {}, false};
            if (code != nullptr) code->clear();
            return resolved;
        }
        if (target.pointKind != 0 && target.pointKind != 1) {
            return refuseTarget(code, "curve_target_unsupported_point_kind");
        }
        const CurveTargetVertexId vertexId = target.pointKind == 0 ? edge->start : edge->end;
        if (target.expectedVertex && *target.expectedVertex != vertexId) {
            return refuseTarget(code, "curve_target_vertex_identity_changed");
        }
        const topology::Vertex* vertex = brep.findVertex(vertexId);
        if (vertex == nullptr) return refuseTarget(code, "curve_target_missing_vertex");
        const geometry::ParameterDomain domain = curve->domain();
        const double parameter = edge->sameSense != (target.pointKind == 0) ? domain.upper : domain.lower;
        ResolvedCurvePoint resolved{vertex->position, parameter, vertexId, true};
        if (code != nullptr) code->clear();
        return resolved;
    } catch (const std::exception&) {
        // Evaluation of a malformed curve: reported as the edge being unusable.
        return refuseTarget(code, "curve_target_missing_edge");
    }
}

}  // namespace morvi::viewport
