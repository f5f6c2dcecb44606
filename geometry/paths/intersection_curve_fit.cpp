#include "geometry/paths/intersection_curve_fit.h"

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "geometry/enclosures/enclosure_cache.h"
#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_error_bounds.h"
#include "geometry/kernel/diagnostic_number.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"

namespace morvi::geometry {
namespace {

struct IntersectionSample {
    Point3 point{0.0, 0.0, 0.0};
    double parameters[4] = {0.0, 0.0, 0.0, 0.0};  // u1, v1, u2, v2
    Vector3 tangent{0.0, 0.0, 0.0};
    double parameterDerivatives[4] = {0.0, 0.0, 0.0, 0.0};
    // x, y, z, u1, v1, u2, v2; degree-5 fits only.
    double secondOrder[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

    ParameterPoint2 first() const { return ParameterPoint2(parameters[0], parameters[1]); }
    ParameterPoint2 second() const { return ParameterPoint2(parameters[2], parameters[3]); }
};

double det3(const Vector3& b, const Vector3& c, const Vector3& d) { return dot(b, cross(c, d)); }

// The sampler of one fit: each axis value is refined and solved once, so the
// shared end of two neighbouring segments is the same sample bit for bit.
class IntersectionTangentSystem {
public:
    IntersectionTangentSystem(const AnalyticSurface& first, const AnalyticSurface& second,
                              const SurfaceIntersectionChart& chart, bool quintic)
        : first_(first), second_(second), chart_(chart), quintic_(quintic) {}

    const IntersectionSample& at(double x) {
        const auto found = samples_.find(x);
        if (found != samples_.end()) return found->second;
        return samples_.emplace(x, solve(x)).first->second;
    }

private:
    IntersectionSample solve(double x) const {
        const SurfaceIntersectionChart refined = refineIntersectionChart(first_, second_, chart_, {x, x}, 32);
        if (!refined.certified) throw std::runtime_error(refined.reason);
        const BoundingBox3 bounds = chartSpaceBounds(first_, second_, refined);
        IntersectionSample sample;
        sample.point = Point3(intervalMidpoint({bounds.minimum().x(), bounds.maximum().x()}),
                              intervalMidpoint({bounds.minimum().y(), bounds.maximum().y()}),
                              intervalMidpoint({bounds.minimum().z(), bounds.maximum().z()}));
        for (int k = 0; k < 4; ++k) {
            sample.parameters[k] = intervalMidpoint(refined.box[k]);
            if (!std::isfinite(sample.parameters[k]))
                throw std::invalid_argument("Parameter-space point must be finite");
        }
        const SurfaceDerivatives d1 = surfaceDerivativesAt(first_, sample.parameters[0], sample.parameters[1]);
        const SurfaceDerivatives d2 = surfaceDerivativesAt(second_, sample.parameters[2], sample.parameters[3]);
        const Vector3 columns[4] = {d1.derivativeU, d1.derivativeV, -d2.derivativeU, -d2.derivativeV};
        const std::uint32_t axis = chart_.graphAxis;
        int others[3];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            if (k != static_cast<int>(axis)) others[n++] = k;
        }
        const Vector3 rhs = -columns[axis];
        const Vector3& b = columns[others[0]];
        const Vector3& c = columns[others[1]];
        const Vector3& d = columns[others[2]];
        const double determinant = det3(b, c, d);
        if (!std::isfinite(determinant) || determinant == 0.0) {
            throw std::runtime_error("Intersection tangent system is singular");
        }
        sample.parameterDerivatives[axis] = 1.0;
        sample.parameterDerivatives[others[0]] = det3(rhs, c, d) / determinant;
        sample.parameterDerivatives[others[1]] = det3(b, rhs, d) / determinant;
        sample.parameterDerivatives[others[2]] = det3(b, c, rhs) / determinant;
        const double* dp = sample.parameterDerivatives;
        sample.tangent =
            (d1.derivativeU * dp[0] + d1.derivativeV * dp[1] + d2.derivativeU * dp[2] + d2.derivativeV * dp[3]) * 0.5;
        if (quintic_) {
            const std::array<PatchInterval, 7> second = graphSecondOrder(first_, second_, chart_, x);
            for (int k = 0; k < 7; ++k) sample.secondOrder[k] = intervalMidpoint(second[k]);
        }
        return sample;
    }

    const AnalyticSurface& first_;
    const AnalyticSurface& second_;
    const SurfaceIntersectionChart& chart_;
    bool quintic_;
    std::map<double, IntersectionSample> samples_;
};

struct FitSegment {
    double lower;
    double upper;
    std::uint32_t depth;
};

// Brackets a fit with the thread's graph Taylor memo, also on exceptions.
class GraphTaylorMemoScope {
public:
    GraphTaylorMemoScope() { beginGraphTaylorMemo(); }
    ~GraphTaylorMemoScope() { endGraphTaylorMemo(); }
    GraphTaylorMemoScope(const GraphTaylorMemoScope&) = delete;
    GraphTaylorMemoScope& operator=(const GraphTaylorMemoScope&) = delete;
};

bool isCylinderOrPlane(SurfaceKind kind) { return kind == SurfaceKind::cylindrical || kind == SurfaceKind::planar; }

bool usesQuintic(const AnalyticSurface& first, const AnalyticSurface& second) {
    const SurfaceKind a = first.kind();
    const SurfaceKind b = second.kind();
    if (a == SurfaceKind::cylindrical && isCylinderOrPlane(b)) return true;
    return b == SurfaceKind::cylindrical && isCylinderOrPlane(a);
}

// One segment's Hermite control polygons: 3-D and one per surface.
struct SegmentPolygons {
    std::vector<Point3> space;
    std::vector<ParameterPoint2> first;
    std::vector<ParameterPoint2> second;
};

ParameterPoint2 parameterStep(const ParameterPoint2& q, double du, double dv, double s) {
    return ParameterPoint2(q.u + s * du, q.v + s * dv);
}

std::vector<ParameterPoint2> parameterPolygon(const IntersectionSample& s0, const IntersectionSample& s1, int pair,
                                              double h, bool quintic) {
    const int iu = 2 * pair;
    const int iv = iu + 1;
    const ParameterPoint2 q0(s0.parameters[iu], s0.parameters[iv]);
    const ParameterPoint2 q1(s1.parameters[iu], s1.parameters[iv]);
    const double du0 = s0.parameterDerivatives[iu], dv0 = s0.parameterDerivatives[iv];
    const double du1 = s1.parameterDerivatives[iu], dv1 = s1.parameterDerivatives[iv];
    if (!quintic) {
        const double a = h / 3.0;
        return {q0, parameterStep(q0, du0, dv0, a), parameterStep(q1, du1, dv1, -a), q1};
    }
    const double a = h / 5.0;
    const double c = h * h / 10.0;
    const double ku0 = s0.secondOrder[3 + iu], kv0 = s0.secondOrder[3 + iv];
    const double ku1 = s1.secondOrder[3 + iu], kv1 = s1.secondOrder[3 + iv];
    return {q0,
            parameterStep(q0, du0, dv0, a),
            parameterStep(parameterStep(q0, du0, dv0, 2 * a), ku0, kv0, c),
            parameterStep(parameterStep(q1, du1, dv1, -2 * a), ku1, kv1, c),
            parameterStep(q1, du1, dv1, -a),
            q1};
}

SegmentPolygons segmentPolygons(const IntersectionSample& s0, const IntersectionSample& s1, double h, bool quintic) {
    SegmentPolygons polygons;
    if (!quintic) {
        const double a = h / 3.0;
        polygons.space = {s0.point, s0.point + s0.tangent * a, s1.point - s1.tangent * a, s1.point};
    } else {
        const double a = h / 5.0;
        const double c = h * h / 10.0;
        const Vector3 k0(s0.secondOrder[0], s0.secondOrder[1], s0.secondOrder[2]);
        const Vector3 k1(s1.secondOrder[0], s1.secondOrder[1], s1.secondOrder[2]);
        polygons.space = {s0.point,
                          s0.point + s0.tangent * a,
                          (s0.point + s0.tangent * (2 * a)) + k0 * c,
                          (s1.point - s1.tangent * (2 * a)) + k1 * c,
                          s1.point - s1.tangent * a,
                          s1.point};
    }
    polygons.first = parameterPolygon(s0, s1, 0, h, quintic);
    polygons.second = parameterPolygon(s0, s1, 1, h, quintic);
    return polygons;
}

PatchRectangle parameterBoxOfControls(PatchRectangle rectangle, const std::vector<ParameterPoint2>& points) {
    for (const ParameterPoint2& p : points) {
        rectangle.u = {std::min(rectangle.u.lo, p.u), std::max(rectangle.u.hi, p.u)};
        rectangle.v = {std::min(rectangle.v.lo, p.v), std::max(rectangle.v.hi, p.v)};
    }
    return rectangle;
}

double crudeBound(const AnalyticSurface& widenedFirst, const AnalyticSurface& widenedSecond,
                  const PatchRectangle& firstRectangle, const PatchRectangle& secondRectangle,
                  const std::vector<Point3>& space) {
    BoundingBox3 box;
    for (const BoundingBox3& bounds :
         {surfaceBounds(widenedFirst, firstRectangle), surfaceBounds(widenedSecond, secondRectangle)}) {
        box.include(bounds.minimum());
        box.include(bounds.maximum());
    }
    for (const Point3& p : space) box.include(p);
    const Point3& low = box.minimum();
    const Point3& high = box.maximum();
    const double dx = roundUpChecked(high.x() - low.x());
    const double dy = roundUpChecked(high.y() - low.y());
    const double dz = roundUpChecked(high.z() - low.z());
    return roundUpChecked(roundUpChecked(dx + dy) + dz);
}

template <std::size_t N, class Point>
std::array<Point, N> fixedPolygon(const std::vector<Point>& points) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return std::array<Point, N>{points[I]...}; }
    (std::make_index_sequence<N>{});
}

double refinedBound(const AnalyticSurface& widenedFirst, const AnalyticSurface& widenedSecond,
                    const SurfaceIntersectionChart& graph, double lo, double hi, const SegmentPolygons& polygons,
                    bool quintic) {
    if (quintic) {
        return quinticErrorBound(widenedFirst, widenedSecond, graph, lo, hi, fixedPolygon<6>(polygons.space),
                                 fixedPolygon<6>(polygons.first), fixedPolygon<6>(polygons.second));
    }
    return cubicErrorBound(widenedFirst, widenedSecond, graph, lo, hi, fixedPolygon<4>(polygons.space),
                           fixedPolygon<4>(polygons.first), fixedPolygon<4>(polygons.second));
}

std::vector<std::uint32_t> clampedMultiplicities(std::size_t knotCount, std::uint32_t degree) {
    std::vector<std::uint32_t> multiplicities(knotCount, degree);
    multiplicities.front() = degree + 1;
    multiplicities.back() = degree + 1;
    return multiplicities;
}

// The fitted tangent must follow both surfaces' tangents through the fitted
// p-curves at evenly spaced samples of the segment.
bool segmentTangentsAgree(const AnalyticSurface& first, const AnalyticSurface& second, CurveId id, std::uint32_t degree,
                          double lo, double hi, const SegmentPolygons& polygons, double tolerance,
                          double tangentAngle) {
    const std::vector<std::uint32_t> multiplicities = clampedMultiplicities(2, degree);
    const BSplineCurve space(id, degree, polygons.space, {lo, hi}, multiplicities, false, false);
    const ParameterBSplineCurve onFirst(degree, polygons.first, {lo, hi}, multiplicities, false, false);
    const ParameterBSplineCurve onSecond(degree, polygons.second, {lo, hi}, multiplicities, false, false);
    double sineLimit = std::sin(tangentAngle) / 4.0;
    if (geometryRevisionAtLeast(kRevisionChordTangentAllowance)) {
        const double chord = (polygons.space.back() - polygons.space.front()).length();
        if (chord > 0.0) sineLimit = std::max(sineLimit, std::min(2.0 * tolerance / chord, 4e-5));
    }
    const int samples = geometryRevisionAtLeast(kRevisionFinerFitTangentCheck) ? 64 : 16;
    for (int i = 0; i <= samples; ++i) {
        const double x = i == samples ? hi : std::min(hi, lo + (static_cast<double>(i) / samples) * (hi - lo));
        const Vector3 along = space.evaluate(x).derivative;
        const ParameterCurveEvaluation p1 = onFirst.evaluate(x);
        const ParameterCurveEvaluation p2 = onSecond.evaluate(x);
        const SurfaceDerivatives s1 = surfaceDerivativesAt(first, p1.point.u, p1.point.v);
        const SurfaceDerivatives s2 = surfaceDerivativesAt(second, p2.point.u, p2.point.v);
        const Vector3 t1 = s1.derivativeU * p1.derivative.u + s1.derivativeV * p1.derivative.v;
        const Vector3 t2 = s2.derivativeU * p2.derivative.u + s2.derivativeV * p2.derivative.v;
        if (!tangentsAgree(along, t1, sineLimit) || !tangentsAgree(along, t2, sineLimit)) return false;
    }
    return true;
}

IntersectionCurveFit fitResult(std::string code, std::string message) {
    IntersectionCurveFit fit;
    fit.code = std::move(code);
    fit.message = std::move(message);
    return fit;
}

IntersectionCurveFit fitGraphChart(const AnalyticSurface& first, const AnalyticSurface& second,
                                   const SurfaceIntersectionChart& given, CurveId id, double tolerance,
                                   const IntersectionFitLimits& limits, const std::function<bool()>& cancel) {
    const SurfaceIntersectionChart graph =
        certifyGraphChart(first, given.rectangle1(), second, given.rectangle2(), given.graphAxis);
    if (!graph.certified) {
        return fitResult("intersection_fit_uncertified", "Curve fitting requires a certified graph interval");
    }
    const std::uint32_t axis = graph.graphAxis;
    const double a = graph.box[axis].lo;
    const double b = graph.box[axis].hi;
    const bool quintic = usesQuintic(first, second);
    const std::uint32_t degree = quintic ? 5 : 3;
    IntersectionTangentSystem sampler(first, second, graph, quintic);

    std::vector<FitSegment> pending{{a, b, 0}};
    std::vector<double> knots{a};
    const IntersectionSample& start = sampler.at(a);
    std::vector<Point3> spaceControls{start.point};
    std::vector<ParameterPoint2> firstControls{start.first()};
    std::vector<ParameterPoint2> secondControls{start.second()};
    WorkBudget evaluations(limits.maxEvaluations, &cancel);
    double positionalBound = 0.0;

    while (!pending.empty()) {
        const WorkStop stop = evaluations.charge();
        if (stop == WorkStop::cancelled) {
            return fitResult("intersection_fit_cancelled", "Intersection curve fit cancelled");
        }
        if (stop == WorkStop::exhausted) {
            return fitResult("intersection_fit_budget", "Intersection fit work budget exceeded");
        }
        const FitSegment segment = pending.back();
        pending.pop_back();
        const double lo = segment.lower;
        const double hi = segment.upper;
        const SurfaceIntersectionChart refined = refineIntersectionChart(first, second, graph, {lo, hi}, 24);
        if (!refined.certified) return fitResult("intersection_fit_unresolved", refined.reason);
        const IntersectionSample s0 = sampler.at(lo);
        const IntersectionSample s1 = sampler.at(hi);
        const SegmentPolygons polygons = segmentPolygons(s0, s1, hi - lo, quintic);

        const PatchRectangle firstRectangle = parameterBoxOfControls(refined.rectangle1(), polygons.first);
        const PatchRectangle secondRectangle = parameterBoxOfControls(refined.rectangle2(), polygons.second);
        const AnalyticSurface widenedFirst = widenSurfaceDomain(first, firstRectangle);
        const AnalyticSurface widenedSecond = widenSurfaceDomain(second, secondRectangle);
        double bound = crudeBound(widenedFirst, widenedSecond, firstRectangle, secondRectangle, polygons.space);
        try {
            bound = std::min(refinedBound(widenedFirst, widenedSecond, graph, lo, hi, polygons, quintic), bound);
        } catch (const std::runtime_error&) {
            // The crude bound alone still holds.
        }
        const bool withinTolerance = bound <= tolerance;
        const bool agree = withinTolerance && segmentTangentsAgree(first, second, id, degree, lo, hi, polygons,
                                                                   tolerance, limits.tangentAngle);
        if (agree) {
            if (knots.size() > limits.maxSegments) {
                return fitResult("intersection_fit_budget", "Intersection fit segment budget exceeded");
            }
            knots.push_back(hi);
            spaceControls.insert(spaceControls.end(), polygons.space.begin() + 1, polygons.space.end());
            firstControls.insert(firstControls.end(), polygons.first.begin() + 1, polygons.first.end());
            secondControls.insert(secondControls.end(), polygons.second.begin() + 1, polygons.second.end());
            positionalBound = std::max(positionalBound, bound);
            continue;
        }
        if (segment.depth >= limits.maxDepth || pending.size() + knots.size() + 1 > limits.maxSegments) {
            return fitResult("intersection_fit_budget", "Intersection fit subdivision budget exceeded");
        }
        const double m = intervalMidpoint({lo, hi});
        if (m == lo || m == hi) {
            return fitResult("intersection_fit_resolution",
                             "Intersection fit reached parameter resolution; axis " + std::to_string(axis) +
                                 " interval [" + diagnosticNumber(lo) + "," + diagnosticNumber(hi) + "] error " +
                                 diagnosticNumber(bound) + " tangent agreement " + (agree ? "1" : "0") + " chart [" +
                                 diagnosticNumber(a) + "," + diagnosticNumber(b) + "]");
        }
        pending.push_back({m, hi, segment.depth + 1});
        pending.push_back({lo, m, segment.depth + 1});
    }

    const std::vector<std::uint32_t> multiplicities = clampedMultiplicities(knots.size(), degree);
    IntersectionCurveFit fit =
        fitResult("intersection_fit_ready",
                  "Paired native polynomial boundaries with positional enclosures and sampled tangent checks");
    fit.curve = PairedIntersectionCurve{
        BSplineCurve(id, degree, std::move(spaceControls), knots, multiplicities, false, false),
        ParameterBSplineCurve(degree, std::move(firstControls), knots, multiplicities, false, false),
        ParameterBSplineCurve(degree, std::move(secondControls), knots, multiplicities, false, false), positionalBound};
    return fit;
}

template <class Kind>
SurfaceParameterDomain grownDomain(const Kind& surface, const PatchRectangle& rectangle) {
    SurfaceParameterDomain domain = surface.domain();
    domain.u = {std::min(rectangle.u.lo, domain.u.lower), std::max(rectangle.u.hi, domain.u.upper)};
    domain.v = {std::min(rectangle.v.lo, domain.v.lower), std::max(rectangle.v.hi, domain.v.upper)};
    return domain;
}

}  // namespace

bool tangentsAgree(const Vector3& a, const Vector3& b, double sineLimit) {
    const double p = a.length() * b.length();
    if (!std::isfinite(p) || !(p > 1e-25)) return false;
    if (!(dot(a, b) > 0.0)) return false;
    return cross(a, b).length() / p <= sineLimit;
}

double roundUpChecked(double x) {
    if (!std::isfinite(x)) throw std::runtime_error("Intersection fit bound overflow");
    return topology::nextAbove(x);
}

AnalyticSurface widenSurfaceDomain(const AnalyticSurface& surface, const PatchRectangle& rectangle) {
    if (!geometryRevisionAtLeast(kRevisionWidenedFitDomains)) return surface;
    try {
        return std::visit(
            [&](const auto& s) -> AnalyticSurface {
                using Kind = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<Kind, CylindricalSurface>) {
                    return CylindricalSurface(s.id(), s.placement(), s.radius(), grownDomain(s, rectangle));
                } else if constexpr (std::is_same_v<Kind, ConicalSurface>) {
                    return ConicalSurface(s.id(), s.placement(), s.referenceRadius(), s.semiAngle(),
                                          grownDomain(s, rectangle));
                } else if constexpr (std::is_same_v<Kind, SphericalSurface>) {
                    return SphericalSurface(s.id(), s.placement(), s.radius(), grownDomain(s, rectangle));
                } else if constexpr (std::is_same_v<Kind, ToroidalSurface>) {
                    return ToroidalSurface(s.id(), s.placement(), s.majorRadius(), s.minorRadius(),
                                           grownDomain(s, rectangle));
                } else {
                    return s;
                }
            },
            surface.value());
    } catch (const std::exception&) {
        return surface;
    }
}

IntersectionCurveFit fitIntersectionCurve(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                          const SurfaceIntersectionChart& chart, CurveId id, double tolerance,
                                          const IntersectionFitLimits& limits, const std::function<bool()>& cancel) {
    const bool valid = id.isValid() && std::isfinite(tolerance) && tolerance > 0.0 && limits.maxSegments != 0 &&
                       limits.maxEvaluations != 0 && limits.maxDepth != 0 && std::isfinite(limits.tangentAngle) &&
                       limits.tangentAngle > 0.0 && limits.tangentAngle < std::numbers::pi / 2;
    if (!valid) return fitResult("intersection_fit_invalid", "Invalid curve identity, tolerance or fit budget");
    try {
        if (cancel && cancel()) return fitResult("intersection_fit_cancelled", "Intersection curve fit cancelled");
        const GraphTaylorMemoScope memo;
        // Each segment and sample refines the same chart again.
        const SurfaceEnclosureCacheScope enclosures(firstSurface, secondSurface);
        return fitGraphChart(firstSurface, secondSurface, chart, id, tolerance, limits, cancel);
    } catch (const std::exception& error) {
        return fitResult("intersection_fit_unresolved", error.what());
    }
}

}  // namespace morvi::geometry
