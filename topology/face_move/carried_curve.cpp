#include <algorithm>
#include <cmath>

#include "topology/face_move/carried.h"
#include "topology/face_move/edge_curve.h"
#include "topology/face_move/surf_evaluation.h"

namespace morvi::topology::face_move {

namespace {

constexpr int carriedNewtonSteps = 50;

// Exact at both ends.
double carriedLerp(double a, double b, double s) { return s == 1.0 ? b : a + s * (b - a); }

}  // namespace

geometry::Point3 Carried::pointAt(double t) const {
    const geometry::Point3 old = reach.point(t);
    return old + shift(old);
}

geometry::Vector3 Carried::derivativeAt(double t) const {
    const double h = 1e-6 * std::max(1e-9, high - low);
    return (pointAt(t + h) - pointAt(t - h)) / (2.0 * h);
}

double Carried::parameterNear(const geometry::Point3& p, double start) const {
    double x = start;
    for (int step = 0; step < carriedNewtonSteps; ++step) {
        const geometry::Vector3 d = derivativeAt(x);
        const double delta = geometry::checkedValue(dot(p - pointAt(x), d) / dot(d, d));
        x = std::clamp(x + delta, reach.low, reach.high);
        if (std::abs(delta) <= (std::abs(x) + 1.0) * 1e-14) break;
    }
    return x;
}

bool Carried::follows(const EdgeCurve& curve, double tolerance) const {
    for (const double fraction : {0.25, 0.5, 0.75}) {
        const geometry::Point3 p = curve.point(carriedLerp(curve.domain.lower, curve.domain.upper, fraction));
        const double t = parameterNear(p, carriedLerp(low, high, fraction));
        if ((pointAt(t) - p).length() > 0.1 * tolerance) return false;
    }
    return true;
}

const CarriedFrame& frameAt(const Carried& carried, CarriedFrame& frame, const geometry::Point3& p) {
    if (frame.valid && (p - frame.query).length() == 0.0) return frame;
    // Marked valid only once complete, so a refused frame is asked again.
    frame.valid = false;
    frame.query = p;
    frame.t = carried.parameterNear(p, frame.t);
    frame.point = carried.pointAt(frame.t);
    const geometry::Vector3 tangent = unitDirection(carried.derivativeAt(frame.t));
    const geometry::Vector3 side = carried.side(carried.reach.point(frame.t));
    frame.normal = unitDirection(side - tangent * dot(side, tangent));
    frame.binormal = cross(tangent, frame.normal);
    frame.valid = true;
    return frame;
}

}  // namespace morvi::topology::face_move
