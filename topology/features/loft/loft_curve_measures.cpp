#include "topology/features/loft/loft_curve_measures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/spline_record.h"

namespace morvi::topology {
namespace {

constexpr int arcLengthNewtonSteps = 8;
constexpr double cornerCrossLength = 1e-6;

}  // namespace

ArcLengthTable::ArcLengthTable(const SplineRecord& curve) : curve_(&curve) {
    const double first = curve.knots.front();
    const double last = curve.knots.back();
    parameters_[0] = first;
    for (std::size_t i = 1; i <= steps; ++i) parameters_[i] = std::lerp(first, last, double(i) / double(steps));
    lengths_[0] = 0.0;
    for (std::size_t i = 1; i <= steps; ++i)
        lengths_[i] = lengths_[i - 1] + curveLength(curve, parameters_[i - 1], parameters_[i]);
}

double ArcLengthTable::parameterAt(double s) const {
    s = std::clamp(s, 0.0, total());
    const std::size_t above = std::size_t(std::upper_bound(lengths_.begin(), lengths_.end(), s) - lengths_.begin());
    const std::size_t k = above <= 1 ? 0 : std::min(above - 1, steps - 1);
    const double l0 = lengths_[k];
    const double l1 = lengths_[k + 1];
    const double fraction = l1 == l0 ? 0.0 : (s - l0) / (l1 - l0);
    double t = std::lerp(parameters_[k], parameters_[k + 1], fraction);
    for (int step = 0; step < arcLengthNewtonSteps; ++step) {
        const double speed = evaluateSplineRecord(*curve_, t).derivative.length();
        if (!(speed > 0.0)) break;
        const double correction = (s - l0 - curveLength(*curve_, parameters_[k], t)) / speed;
        t = std::clamp(t + correction, parameters_[k], parameters_[k + 1]);
        if (std::fabs(correction) <= 1e-15 * std::max(1.0, std::fabs(t))) break;
    }
    return t;
}

double segmentLength(std::span<const SplineRecord> segment) {
    double length = 0.0;
    for (const SplineRecord& curve : segment) length += ArcLengthTable(curve).total();
    return length;
}

double angleAbout(const geometry::Vector3& v, const geometry::Vector3& axis, const geometry::Vector3& q) {
    const geometry::Vector3 u = normalizedOrUnchanged(v - axis * geometry::dot(axis, v));
    const geometry::Vector3 w = geometry::cross(axis, u);
    const double angle = std::atan2(geometry::dot(q, w), geometry::dot(q, u));
    return angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
}

double curvePointAngle(const geometry::Vector3& reference, const geometry::Point3& centre,
                       const geometry::Vector3& normal, const SplineRecord& curve, double t) {
    return angleAbout(reference, normal, evaluateSplineRecord(curve, t).point - centre);
}

double unwrappedCurvePointAngle(const geometry::Vector3& reference, const geometry::Point3& centre,
                                const geometry::Vector3& normal, const SplineRecord& curve, double t) {
    const double angle = curvePointAngle(reference, centre, normal, curve, t);
    return angle < std::numbers::pi ? angle + 2.0 * std::numbers::pi : angle;
}

bool isCorner(const SplineRecord& a, const SplineRecord& b) {
    const geometry::Vector3 out = normalizedOrUnchanged(evaluateSplineRecord(a, a.knots.back()).derivative);
    const geometry::Vector3 in = normalizedOrUnchanged(evaluateSplineRecord(b, b.knots.front()).derivative);
    return geometry::cross(out, in).length() > cornerCrossLength || geometry::dot(out, in) <= 0.0;
}

bool isStraightPolygon(const StraightnessTolerances& tolerances, std::span<const geometry::Point3> points) {
    if (points.empty()) return false;
    const geometry::Point3& a = points.front();
    const geometry::Vector3 chord = points.back() - a;
    const double length = chord.length();
    if (!(length > tolerances.minimumChord)) return false;
    return std::all_of(points.begin(), points.end(), [&](const geometry::Point3& p) {
        return geometry::cross(p - a, chord).length() <= length * tolerances.deviation;
    });
}

geometry::Point3 sectionVertexPoint(const std::vector<std::vector<SplineRecord>>& fitted, std::size_t segmentCount,
                                    std::size_t section, std::size_t vertex) {
    const std::vector<SplineRecord>& curves = fitted.at(section);
    if (vertex == segmentCount) return curves.at(segmentCount - 1).controlPoints.back();
    return curves.at(vertex).controlPoints.front();
}

bool isStraightLateral(std::size_t segmentCount, const std::vector<bool>& planarSegments, bool open,
                       bool planarDetection, const StraightnessTolerances& tolerances,
                       const std::vector<SplineRecord>& laterals, std::size_t vertex) {
    if (!planarDetection || segmentCount == 0) return false;
    const bool after = open && vertex == segmentCount ? true : planarSegments.at(vertex % segmentCount);
    bool before = true;
    if (vertex > 0) {
        before = planarSegments.at(vertex - 1);
    } else if (!open) {
        before = planarSegments.at(segmentCount - 1);
    }
    return after && before && isStraightPolygon(tolerances, laterals.at(vertex).controlPoints);
}

geometry::CurveId addLineCurve(BrepBuilder& builder, const geometry::Point3& start, const geometry::Point3& end) {
    const geometry::Vector3 chord = end - start;
    return builder.addLine(start, geometry::Direction3(chord), geometry::ParameterDomain{0.0, chord.length()});
}

}  // namespace morvi::topology
