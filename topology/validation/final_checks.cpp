#include "topology/validation/final_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <variant>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/face_geometry_checks.h"
#include "topology/validation/kernel_stages.h"
#include "topology/validation/surface_near.h"

namespace morvi::topology {

namespace {

std::string fixedSix(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::string sixDigits(double value) {
    std::ostringstream out;
    out.precision(6);
    out << value;
    return out.str();
}

void addPCurveFinding(BrepValidationReport& report, const PCurve& pcurve, std::string detail) {
    report.addDiagnostic(8, codeNumber(BrepDiagnosticCode::pCurveDisagreement),
                         makeEntityRef(BrepEntityKind::pCurve, pcurve.id),
                         makeEntityRef(BrepEntityKind::edge, pcurve.edge), std::move(detail));
}

bool isSplineCurve(const geometry::AnalyticCurve& curve) {
    return curve.kind() == geometry::CurveKind::bspline || curve.kind() == geometry::CurveKind::rationalBSpline;
}

const std::vector<double>* curveKnots(const geometry::AnalyticCurve& curve) {
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) return &spline->knots();
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value()))
        return &rational->base().knots();
    return nullptr;
}

const std::vector<double>* pcurveKnots(const geometry::ParametricCurve& pcurve) {
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&pcurve.value())) return &spline->knots();
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&pcurve.value()))
        return &rational->numerator().knots();
    return nullptr;
}

struct PCurveRecords {
    const Edge* edge = nullptr;
    const geometry::AnalyticCurve* curve = nullptr;
    const geometry::AnalyticSurface* surface = nullptr;
};

PCurveRecords recordsOf(const Brep& brep, const PCurve& pcurve) {
    PCurveRecords records;
    records.edge = brep.findEdge(pcurve.edge);
    if (records.edge != nullptr) records.curve = brep.findCurve(records.edge->curve);
    records.surface = brep.findSurface(pcurve.surface);
    return records;
}

std::string leavesDomainText(double u, double v, const std::exception& error) {
    return "P-curve leaves its supporting surface parameter domain at (" + fixedSix(u) + ", " + fixedSix(v) +
           "): " + error.what();
}

}  // namespace

std::string describePCurveSampleMismatch(double t, double error, double cosine, double sine, double allowance) {
    return "P-curve mapping disagrees with its 3D curve at parameter " + sixDigits(t) + " (position error " +
           sixDigits(error) + ", tangent cosine " + sixDigits(cosine) + ", sine " + sixDigits(sine) + " against " +
           sixDigits(allowance) + ")";
}

double tangentAllowance(const geometry::AnalyticCurve& curve, double t, double epsilon, double minimum) {
    const std::vector<double>* knots = curveKnots(curve);
    if (knots == nullptr || knots->size() < 2) return minimum;
    auto above = std::upper_bound(knots->begin(), knots->end(), t);
    std::size_t k1 = above == knots->end() ? knots->size() - 1 : static_cast<std::size_t>(above - knots->begin());
    if (k1 == 0) k1 = 1;
    const double chord = (curve.evaluate((*knots)[k1]).point - curve.evaluate((*knots)[k1 - 1]).point).length();
    if (!geometry::isFinite(chord)) geometry::checkedValue(chord);
    if (chord > 0.0) return std::max(minimum, std::min(epsilon / (2.0 * chord), 1e-4));
    return minimum;
}

void appendKnotSpanMidpoints(double a, double b, const std::vector<double>& knots, std::vector<double>& parameters) {
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const double lo = std::max(a, knots[i]);
        const double hi = std::min(b, knots[i + 1]);
        if (lo < hi) parameters.push_back(0.5 * (lo + hi));
    }
}

void checkPCurveSamples(const FinalStageValues& values, const Brep& brep, const PCurve& pcurve,
                        BrepValidationReport& report) {
    const PCurveRecords r = recordsOf(brep, pcurve);
    if (r.edge == nullptr || r.curve == nullptr || r.surface == nullptr) return;
    const geometry::ParameterDomain cd = r.curve->domain();
    const geometry::ParameterDomain pd = pcurve.curve.domain();
    const double c0 = cd.lower;
    const double c1 = cd.upper;
    const double s = std::max({1.0, std::abs(c0), std::abs(c1)});
    if (std::abs(c0 - pd.lower) > s * 1e-12 || std::abs(c1 - pd.upper) > s * 1e-12) {
        addPCurveFinding(report, pcurve, "P-curve and 3D curve parameter domains disagree");
        return;
    }
    auto clampP = [&](double t) { return std::clamp(t, pd.lower, pd.upper); };
    for (int i = 0; i <= 8; ++i) {
        const double t = std::lerp(c0, c1, i / 8.0);
        const geometry::ParameterPoint2 uv = pcurve.curve.evaluate(clampP(t)).point;
        try {
            const geometry::Point3 surfacePoint = evaluateSurfaceNear(*r.surface, uv.u, uv.v).point;
            const geometry::Point3 curvePoint = r.curve->evaluate(t).point;
            const double w = (c1 - c0) * 1e-9;
            const double tangentAt = i == 0 ? std::min(c0 + w, c1) : i == 8 ? std::max(c1 - w, c0) : t;
            const geometry::ParameterCurveEvaluation pe = pcurve.curve.evaluate(clampP(tangentAt));
            const geometry::SurfaceDerivatives sd = evaluateSurfaceNear(*r.surface, pe.point.u, pe.point.v);
            const geometry::Vector3 mapped = sd.derivativeU * pe.derivative.u + sd.derivativeV * pe.derivative.v;
            const geometry::CurveEvaluation ce = r.curve->evaluate(tangentAt);
            const double tl = mapped.length();
            const double cl = ce.derivative.length();
            const bool tangents = tl > 1e-15 && cl > 1e-15;
            const double cosine = tangents ? dot(mapped, ce.derivative) / (tl * cl) : 1.0;
            const double sine = tangents ? cross(mapped, ce.derivative).length() / (tl * cl) : 0.0;
            double allowance = values.sinAngular;
            if (values.chordAllowance && !isSplineCurve(*r.curve)) {
                const double next = std::lerp(c0, c1, (i < 8 ? i + 1 : 7) / 8.0);
                const double chord = (ce.point - r.curve->evaluate(next).point).length();
                if (chord > 0.0)
                    allowance = std::max(values.sinAngular, std::min(values.epsilon / (2.0 * chord), 1e-4));
            } else {
                allowance = tangentAllowance(*r.curve, tangentAt, values.epsilon, values.sinAngular);
            }
            const double error = (surfacePoint - curvePoint).length();
            if (error > values.epsilon || (tangents && (cosine < 0.0 || sine > allowance + angularSlack))) {
                addPCurveFinding(report, pcurve, describePCurveSampleMismatch(t, error, cosine, sine, allowance));
                return;
            }
        } catch (const std::exception& error) {
            addPCurveFinding(report, pcurve, leavesDomainText(uv.u, uv.v, error));
            return;
        }
    }
}

void checkPCurveBetweenSamples(const FinalStageValues& values, const Brep& brep, const PCurve& pcurve,
                               BrepValidationReport& report) {
    const PCurveRecords r = recordsOf(brep, pcurve);
    if (r.edge == nullptr || r.curve == nullptr || r.surface == nullptr) return;
    const geometry::ParameterDomain cd = r.curve->domain();
    const geometry::ParameterDomain pd = pcurve.curve.domain();
    std::vector<double> parameters;
    for (int k = 0; k < 8; ++k) parameters.push_back(std::lerp(cd.lower, cd.upper, (k + 0.5) / 8.0));
    if (const std::vector<double>* knots = curveKnots(*r.curve))
        appendKnotSpanMidpoints(cd.lower, cd.upper, *knots, parameters);
    if (const std::vector<double>* knots = pcurveKnots(pcurve.curve))
        appendKnotSpanMidpoints(cd.lower, cd.upper, *knots, parameters);
    for (const double m : parameters) {
        const geometry::ParameterPoint2 uv = pcurve.curve.evaluate(std::clamp(m, pd.lower, pd.upper)).point;
        try {
            const double error =
                (evaluateSurfaceNear(*r.surface, uv.u, uv.v).point - r.curve->evaluate(m).point).length();
            if (error > values.epsilon) {
                addPCurveFinding(report, pcurve,
                                 "P-curve mapping disagrees with its 3D curve between its samples, at parameter " +
                                     fixedSix(m) + " (position error " + fixedSix(error) + ")");
                return;
            }
        } catch (const std::exception& error) {
            addPCurveFinding(report, pcurve, leavesDomainText(uv.u, uv.v, error));
            return;
        }
    }
}

void checkPCurveAgreement(const FinalStageValues& values, const Brep& brep, const PCurve& pcurve,
                          BrepValidationReport& report) {
    const std::size_t before = report.diagnostics.size();
    checkPCurveSamples(values, brep, pcurve, report);
    if (kernelContext().revisionFlag15b && report.diagnostics.size() == before)
        checkPCurveBetweenSamples(values, brep, pcurve, report);
}

bool checkFinalStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy& policy,
                     BrepValidationCacheState* cache) {
    const FinalStageValues values{report.tolerance, std::sin(policy.tolerance.angular), policy.pcurveChordAllowance,
                                  cache};
    DiagnosticTable* pcurveTable = diagnosticTable(cache, static_cast<int>(BrepValidationCacheSlot::pCurveResults));
    for (const PCurve& pcurve : brep.storage.pCurves) {
        policy.throwIfCancelled();
        std::vector<std::uint64_t> key;
        if (cache != nullptr) {
            key = {pcurve.id.namespaceWord(),      pcurve.id.value(),
                   pcurve.edge.namespaceWord(),    pcurve.edge.value(),
                   pcurve.surface.namespaceWord(), pcurve.surface.value()};
            if (const Edge* edge = brep.findEdge(pcurve.edge)) {
                key.push_back(edge->curve.namespaceWord());
                key.push_back(edge->curve.value());
            } else {
                key.push_back(missingKeyWord);
            }
        }
        replayOrRunFaceCheck(pcurveTable, std::move(key), report,
                             [&] { checkPCurveAgreement(values, brep, pcurve, report); });
    }
    const PCurveGroups groups = cache != nullptr ? groupPCurvesByEdgeAndSurface(brep) : PCurveGroups{};
    DiagnosticTable* faceTable = diagnosticTable(cache, static_cast<int>(BrepValidationCacheSlot::finalFaceResults));
    for (const Face& face : brep.storage.faces) {
        policy.throwIfCancelled();
        std::vector<std::uint64_t> key;
        if (cache != nullptr) key = faceContentKey(brep, face, groups);
        replayOrRunFaceCheck(faceTable, std::move(key), report,
                             [&] { checkFaceGeometryAgreement(values, brep, face, report); });
    }
    return report.diagnostics.empty();
}

}  // namespace morvi::topology
