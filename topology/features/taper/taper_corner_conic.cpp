#include "topology/features/taper/taper_corner_conic.h"

#include <cmath>

#include "topology/features/coded_error.h"
#include "topology/features/taper/taper_wall_surface.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr int kTaperConicSampleDivisions = 16;

// The point of the rational quadratic P0, X (weight w), P1 at tau.
Point3 taperConicPoint(const Point3& p0, const Point3& x, const Point3& p1, double w, double tau) {
    const double b0 = (1.0 - tau) * (1.0 - tau);
    const double b1 = 2.0 * tau * (1.0 - tau) * w;
    const double b2 = tau * tau;
    const Vector3 weighted = geometry::toVector(p0) * b0 + geometry::toVector(x) * b1 + geometry::toVector(p1) * b2;
    const Vector3 point = weighted / (b0 + b1 + b2);
    return Point3(point.x(), point.y(), point.z());
}

Point3 taperMidpoint(const Point3& a, const Point3& b) {
    return Point3((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5, (a.z() + b.z()) * 0.5);
}

}  // namespace

void raiseTaperCornerUnsupported() {
    raiseCodedError("extrusion_taper_unsupported", "a corner of the tapered walls could not be represented exactly");
}

TaperCornerConic taperCornerConic(const TaperWallSurface& previous, const TaperWallSurface& current, const Point3& p0,
                                  const Point3& p1, const Point3& pm, double linearTolerance) {
    // The end tangents run along both walls at once.
    const Vector3 t0 = geometry::cross(previous.normalAt(p0), current.normalAt(p0));
    const Vector3 t1 = geometry::cross(previous.normalAt(p1), current.normalAt(p1));

    // The middle control point is where the two tangent lines meet.
    const double a = geometry::dot(t0, t0);
    const double b = geometry::dot(t0, t1);
    const double c = geometry::dot(t1, t1);
    const double d = a * c - b * b;
    if (!(d > 1e-24 * a * c)) raiseTaperCornerUnsupported();
    const Vector3 w0 = p0 - p1;
    const double sigma = (b * geometry::dot(t1, w0) - c * geometry::dot(t0, w0)) / d;
    const double rho = (a * geometry::dot(t1, w0) - b * geometry::dot(t0, w0)) / d;
    const Point3 onFirst = p0 + t0 * sigma;
    const Point3 onSecond = p1 + t1 * rho;
    if (!((onFirst - onSecond).length() <= linearTolerance * 0.01)) raiseTaperCornerUnsupported();
    const Point3 middle = taperMidpoint(onFirst, onSecond);

    // Pm's barycentric coordinates in the triangle P0, X, P1 fix the weight.
    const Vector3 v = p0 - middle;
    const Vector3 l = p1 - middle;
    const Vector3 r = pm - middle;
    const double vv = geometry::dot(v, v);
    const double vl = geometry::dot(v, l);
    const double ll = geometry::dot(l, l);
    const double determinant = vv * ll - vl * vl;
    if (!(determinant > 0.0)) raiseTaperCornerUnsupported();
    const double vr = geometry::dot(v, r);
    const double lr = geometry::dot(l, r);
    const double s = (ll * vr - vl * lr) / determinant;
    const double t = (vv * lr - vl * vr) / determinant;
    const double u = 1.0 - s - t;
    if (!(s > 0.0) || !(t > 0.0) || !(u > 0.0)) raiseTaperCornerUnsupported();
    const double weight = u / (2.0 * std::sqrt(s * t));
    if (!std::isfinite(weight)) raiseTaperCornerUnsupported();

    TaperCornerConic conic{middle, weight, {}};
    const double onWall = linearTolerance * 0.1;
    for (int i = 1; i < kTaperConicSampleDivisions; ++i) {
        const Point3 sample =
            taperConicPoint(p0, middle, p1, weight, static_cast<double>(i) / kTaperConicSampleDivisions);
        if (!(std::fabs(previous.signedDistance(sample)) <= onWall) ||
            !(std::fabs(current.signedDistance(sample)) <= onWall))
            raiseTaperCornerUnsupported();
        conic.samples.push_back(sample);
    }
    return conic;
}

}  // namespace morvi::topology
