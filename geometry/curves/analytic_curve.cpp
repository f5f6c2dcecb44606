#include "geometry/curves/analytic_curve.h"

namespace morvi::geometry {

static_assert(std::is_nothrow_move_constructible_v<AnalyticCurveVariant>, "AnalyticCurve moves are declared noexcept");
static_assert(std::is_nothrow_move_assignable_v<AnalyticCurveVariant>, "AnalyticCurve moves are declared noexcept");

AnalyticCurve::AnalyticCurve(const AnalyticCurve& other) = default;
AnalyticCurve::AnalyticCurve(AnalyticCurve&& other) noexcept = default;
AnalyticCurve& AnalyticCurve::operator=(const AnalyticCurve& other) = default;
AnalyticCurve& AnalyticCurve::operator=(AnalyticCurve&& other) noexcept = default;
AnalyticCurve::~AnalyticCurve() = default;

bool operator==(const AnalyticCurve& a, const AnalyticCurve& b) { return a.value_ == b.value_; }

namespace {

struct DomainOf {
    ParameterDomain operator()(const TrimmedCurve& curve) const { return curve.trim(); }
    template <class Kind>
    ParameterDomain operator()(const Kind& curve) const {
        return curve.domain();
    }
};

}  // namespace

CurveId AnalyticCurve::id() const {
    return std::visit([](const auto& curve) { return curve.id(); }, value_);
}

CurveKind AnalyticCurve::kind() const {
    if (value_.valueless_by_exception()) (void)std::get<0>(value_);  // reports bad variant access
    return static_cast<CurveKind>(value_.index());
}

ParameterDomain AnalyticCurve::domain() const { return std::visit(DomainOf{}, value_); }

CurveEvaluation AnalyticCurve::evaluate(double t) const {
    return std::visit([t](const auto& curve) { return curve.evaluate(t); }, value_);
}

Point3 AnalyticCurve::pointAt(double t) const { return evaluate(t).point; }

}  // namespace morvi::geometry
