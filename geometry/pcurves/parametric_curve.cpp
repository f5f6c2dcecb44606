#include "geometry/pcurves/parametric_curve.h"

namespace morvi::geometry {

static_assert(std::is_nothrow_move_constructible_v<ParametricCurveVariant>,
              "ParametricCurve moves are declared noexcept");
static_assert(std::is_nothrow_move_assignable_v<ParametricCurveVariant>, "ParametricCurve moves are declared noexcept");

ParametricCurve::ParametricCurve(const ParametricCurve& other) = default;
ParametricCurve::ParametricCurve(ParametricCurve&& other) noexcept = default;
ParametricCurve& ParametricCurve::operator=(const ParametricCurve& other) = default;
ParametricCurve& ParametricCurve::operator=(ParametricCurve&& other) noexcept = default;
ParametricCurve::~ParametricCurve() = default;

bool operator==(const ParametricCurve& a, const ParametricCurve& b) { return a.value_ == b.value_; }

namespace {

// A map of the parameter plane applied to points and to vectors; both maps
// used here are linear apart from the mirror's offset.
struct PlaneMap {
    bool transpose;
    double mirrorAt;

    ParameterPoint2 point(const ParameterPoint2& p) const {
        return transpose ? ParameterPoint2(p.v, p.u) : ParameterPoint2(mirrorAt - p.u, p.v);
    }
    ParameterVector2 vector(const ParameterVector2& d) const {
        return transpose ? ParameterVector2{d.v, d.u} : ParameterVector2{-d.u, d.v};
    }
    std::vector<ParameterPoint2> points(const std::vector<ParameterPoint2>& controls) const {
        std::vector<ParameterPoint2> mapped;
        mapped.reserve(controls.size());
        for (const ParameterPoint2& p : controls) mapped.push_back(point(p));
        return mapped;
    }

    ParametricCurve operator()(const ParameterLine& c) const {
        return ParameterLine(point(c.origin()), vector(c.direction()), c.domain());
    }
    ParametricCurve operator()(const ParameterBSplineCurve& c) const {
        return ParameterBSplineCurve(c.degree(), points(c.controlPoints()), c.knotValues(), c.multiplicities(),
                                     c.closed(), c.periodic());
    }
    ParametricCurve operator()(const ParameterRationalBSplineCurve& c) const {
        const ParameterBSplineCurve& n = c.numerator();
        return ParameterRationalBSplineCurve(n.degree(), points(c.controlPoints()), n.knotValues(), n.multiplicities(),
                                             c.weights(), n.closed(), n.periodic());
    }
    ParametricCurve operator()(const ParameterCircle& c) const {
        return ParameterCircle(point(c.centre()), vector(c.xAxis()), vector(c.yAxis()), c.domain());
    }
    ParametricCurve operator()(const ParameterEllipse& c) const {
        return ParameterEllipse(point(c.centre()), vector(c.xAxis()), vector(c.yAxis()), c.domain());
    }
};

}  // namespace

ParameterCurveEvaluation ParametricCurve::evaluate(double t) const {
    return std::visit([t](const auto& curve) { return curve.evaluate(t); }, value_);
}

ParameterPoint2 ParametricCurve::pointAt(double t) const { return evaluate(t).point; }

ParameterDomain ParametricCurve::domain() const {
    return std::visit([](const auto& curve) { return curve.domain(); }, value_);
}

ParametricCurve ParametricCurve::mirroredU(double c) const { return std::visit(PlaneMap{false, c}, value_); }

ParametricCurve ParametricCurve::transposed() const { return std::visit(PlaneMap{true, 0.0}, value_); }

}  // namespace morvi::geometry
