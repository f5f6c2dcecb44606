#include "geometry/restriction/native_curve_restriction.h"

#include <cmath>
#include <stdexcept>

#include "geometry/interval/patch_interval.h"
#include "geometry/restriction/homogeneous_interval_spline.h"

namespace morvi::geometry {

namespace {

using topology::nextAbove;
using topology::nextBelow;

void requireInsideDomain(const ParameterDomain& domain, const ParameterDomain& range) {
    range.validate();
    if (range.lower < domain.lower || range.upper > domain.upper)
        throw std::invalid_argument("Native restriction lies outside its curve");
}

template <class Spline>
ResolvedRestrictedSpline restrictedSpline(const Spline& spline, ParameterDomain range, bool rational,
                                          unsigned dimensions) {
    HomogeneousIntervalSpline work = toHomogeneousIntervalSpline(spline);
    const HomogeneousIntervalSpline piece = restrictHomogeneousSpline(std::move(work), range);
    return resolveRestrictedSpline(piece, rational, dimensions);
}

std::vector<Point3> modelPoints(const ResolvedRestrictedSpline& resolved) {
    std::vector<Point3> points;
    points.reserve(resolved.points.size());
    for (const auto& p : resolved.points) points.emplace_back(p[0], p[1], p[2]);
    return points;
}

std::vector<ParameterPoint2> planarPoints(const ResolvedRestrictedSpline& resolved) {
    std::vector<ParameterPoint2> points;
    points.reserve(resolved.points.size());
    for (const auto& p : resolved.points) points.emplace_back(p[0], p[1]);
    return points;
}

double finiteOrThrow(double value) {
    if (!std::isfinite(value)) detail::throwInvalidArgument("Geometry coordinates must be finite");
    return value;
}

struct ModelRestriction {
    ParameterDomain range;
    CurveId id;

    RestrictedNativeCurve operator()(const StraightLineCurve& line) const {
        return {StraightLineCurve(id, line.origin(), line.direction(), range), 0.0};
    }
    RestrictedNativeCurve operator()(const CircularCurve& circle) const {
        return {CircularCurve(id, circle.placement(), circle.radius(), range), 0.0};
    }
    RestrictedNativeCurve operator()(const EllipticalCurve& ellipse) const {
        return {EllipticalCurve(id, ellipse.placement(), ellipse.semiAxisX(), ellipse.semiAxisY(), range), 0.0};
    }
    RestrictedNativeCurve operator()(const BSplineCurve& spline) const {
        const ResolvedRestrictedSpline r = restrictedSpline(spline, range, false, 3);
        return {BSplineCurve(id, spline.degree(), modelPoints(r), r.knotValues, r.multiplicities, false, false),
                r.positionalError};
    }
    RestrictedNativeCurve operator()(const RationalBSplineCurve& spline) const {
        const ResolvedRestrictedSpline r = restrictedSpline(spline, range, true, 3);
        return {RationalBSplineCurve(id, spline.base().degree(), modelPoints(r), r.knotValues, r.multiplicities,
                                     r.weights, false, false),
                r.positionalError};
    }
    RestrictedNativeCurve operator()(const TrimmedCurve& trimmed) const {
        return restrictTrimmedCurve(trimmed, range, id);
    }
};

struct PlanarRestriction {
    ParameterDomain range;

    RestrictedParametricCurve operator()(const ParameterLine& line) const {
        return {ParameterLine(line.origin(), line.direction(), range), 0.0};
    }
    RestrictedParametricCurve operator()(const ParameterCircle& circle) const {
        return {ParameterCircle(circle.centre(), circle.xAxis(), circle.yAxis(), range), 0.0};
    }
    RestrictedParametricCurve operator()(const ParameterEllipse& ellipse) const {
        return {ParameterEllipse(ellipse.centre(), ellipse.xAxis(), ellipse.yAxis(), range), 0.0};
    }
    RestrictedParametricCurve operator()(const ParameterBSplineCurve& spline) const {
        const ResolvedRestrictedSpline r = restrictedSpline(spline, range, false, 2);
        return {ParameterBSplineCurve(spline.degree(), planarPoints(r), r.knotValues, r.multiplicities, false, false),
                r.positionalError};
    }
    RestrictedParametricCurve operator()(const ParameterRationalBSplineCurve& spline) const {
        const ResolvedRestrictedSpline r = restrictedSpline(spline, range, true, 2);
        return {ParameterRationalBSplineCurve(spline.numerator().degree(), planarPoints(r), r.knotValues,
                                              r.multiplicities, r.weights, false, false),
                r.positionalError};
    }
};

// A reversed trimmed line read forwards: the point at t is the basis point at
// lo + hi − t, that is o + (lo + hi)·d − t·d. The bound encloses what the
// rounding of the new origin and the renormalised direction can move it by.
RestrictedNativeCurve reversedLine(const StraightLineCurve& line, const ParameterDomain& trim,
                                   const ParameterDomain& range, CurveId id) {
    const double sum = trim.lower + trim.upper;
    const double o[3] = {line.origin().x(), line.origin().y(), line.origin().z()};
    const double d[3] = {line.direction().x(), line.direction().y(), line.direction().z()};
    double shifted[3];
    double negated[3];
    for (int i = 0; i < 3; ++i) {
        shifted[i] = finiteOrThrow(o[i] + finiteOrThrow(sum * d[i]));
        negated[i] = finiteOrThrow(-d[i]);
    }
    const Direction3 reversed(negated[0], negated[1], negated[2]);
    const double r[3] = {reversed.x(), reversed.y(), reversed.z()};
    StraightLineCurve result(id, Point3(shifted[0], shifted[1], shifted[2]), reversed, range);

    const PatchInterval sumInterval{nextBelow(sum), nextAbove(sum)};
    const PatchInterval parameters{range.lower, range.upper};
    double error = 0.0;
    for (int i = 0; i < 3; ++i) {
        const PatchInterval drift{nextBelow(nextBelow(0.0 - d[i]) - r[i]), nextAbove(nextAbove(0.0 - d[i]) - r[i])};
        const PatchInterval along = parameters * drift;
        const PatchInterval offset =
            ((sumInterval * pointInterval(d[i])) + pointInterval(o[i])) - pointInterval(shifted[i]);
        const PatchInterval total = along + offset;
        error = nextAbove(error + std::max(std::fabs(total.lo), std::fabs(total.hi)));
    }
    return {std::move(result), error};
}

}  // namespace

RestrictedNativeCurve restrictNativeCurve(const AnalyticCurve& curve, ParameterDomain range, CurveId id) {
    requireInsideDomain(curve.domain(), range);
    if (!id.isValid()) throw std::invalid_argument("Missing restricted curve identity");
    return std::visit(ModelRestriction{range, id}, curve.value());
}

RestrictedParametricCurve restrictNativeCurve(const ParametricCurve& curve, ParameterDomain range) {
    requireInsideDomain(curve.domain(), range);
    return std::visit(PlanarRestriction{range}, curve.value());
}

RestrictedNativeCurve restrictTrimmedCurve(const TrimmedCurve& curve, ParameterDomain range, CurveId id) {
    if (curve.sameSense()) return {TrimmedCurve(id, curve.basis(), range, true), 0.0};
    const auto* line = std::get_if<StraightLineCurve>(&curve.basis());
    if (line == nullptr)
        throw std::invalid_argument(
            "Reversed spline/angular trim restriction requires a checked parameter-map adapter");
    return reversedLine(*line, curve.trim(), range, id);
}

}  // namespace morvi::geometry
