#pragma once

#include <string>
#include <vector>

#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_report.h"
#include "topology/validation/validation_support.h"

namespace morvi::topology {

struct BrepValidationPolicy;

// The values one run of the final stage shares between its checks.
struct FinalStageValues {
    double epsilon = 0.0;         // the effective linear tolerance
    double sinAngular = 0.0;      // sine of the angular tolerance
    bool chordAllowance = false;  // the policy's p-curve chord allowance
    BrepValidationCacheState* cache = nullptr;
};

// Added to every angular allowance: 2^-48.
inline constexpr double angularSlack = 3.552713678800501e-15;

// P-curve against its edge's 3-D curve mapped through its surface: the
// nine-sample check, then (while `revisionFlag15b` is set) the between-samples check.
void checkPCurveAgreement(const FinalStageValues& values, const Brep& brep, const PCurve& pcurve,
                          BrepValidationReport& report);
void checkPCurveSamples(const FinalStageValues& values, const Brep& brep, const PCurve& pcurve,
                        BrepValidationReport& report);
void checkPCurveBetweenSamples(const FinalStageValues& values, const Brep& brep, const PCurve& pcurve,
                               BrepValidationReport& report);

[[nodiscard]] std::string describePCurveSampleMismatch(double t, double error, double cosine, double sine,
                                                       double allowance);
// The tangent allowance (a sine) at t: wider on short spline knot spans.
[[nodiscard]] double tangentAllowance(const geometry::AnalyticCurve& curve, double t, double epsilon, double minimum);
void appendKnotSpanMidpoints(double a, double b, const std::vector<double>& knots, std::vector<double>& parameters);

}  // namespace morvi::topology
