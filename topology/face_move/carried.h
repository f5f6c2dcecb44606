#pragma once

// An edge that travels with its moving faces: its new curve is its old curve
// with every point displaced.

#include <functional>

#include "topology/face_move/reach.h"

namespace morvi::topology::face_move {

struct EdgeCurve;

struct Carried {
    // The old curve under the placement, extended beyond its ends.
    Reach reach;
    // The old curve's own parameter interval.
    double low = 0.0;
    double high = 0.0;
    // The displacement of a point of the edge.
    std::function<geometry::Vector3(const geometry::Point3&)> shift;
    // The unit normal of the old surface of the edge's first face.
    std::function<geometry::Vector3(const geometry::Point3&)> side;

    // The carried point C(t) = B(t) + shift(B(t)) and its derivative.
    [[nodiscard]] geometry::Point3 pointAt(double t) const;
    [[nodiscard]] geometry::Vector3 derivativeAt(double t) const;
    // The parameter of the carried point nearest p, within the reach.
    [[nodiscard]] double parameterNear(const geometry::Point3& p, double start) const;
    // The edge curve lies on the carried curve within a tenth of the tolerance.
    [[nodiscard]] bool follows(const EdgeCurve& curve, double tolerance) const;
};

// The local frame at the last point a carried-edge constraint asked about;
// one is shared by the constraint functions of one onCarried call, so that
// the residuals and gradients at one point cost one projection.
struct CarriedFrame {
    geometry::Point3 query{0.0, 0.0, 0.0};
    bool valid = false;
    // Warm start of the next projection.
    double t = 0.0;
    geometry::Point3 point{0.0, 0.0, 0.0};
    geometry::Vector3 normal{0.0, 0.0, 1.0};
    geometry::Vector3 binormal{0.0, 1.0, 0.0};
};

// The frame for p, recomputed only when p differs from the last query.
const CarriedFrame& frameAt(const Carried& carried, CarriedFrame& frame, const geometry::Point3& p);

}  // namespace morvi::topology::face_move
