#pragma once

// One face's surface where the body stands (world coordinates), in a form
// the face move can change: exact frames for the analytic kinds, a shared
// surface with a nearest-point cache for every other surface.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology::face_move {

struct Nearest;

enum SurfKind : std::uint32_t {
    planeSurf = 0,
    cylinderSurf = 1,
    coneSurf = 2,
    sphereSurf = 3,
    torusSurf = 4,
    generalSurf = 5,
    noSurf = 6,
};

struct Surf {
    std::uint32_t kind = noSurf;
    // Plane: a point of it; cone: the axis point where the radius is
    // `radius`; sphere and torus: the centre; otherwise a point of the axis.
    geometry::Point3 origin{0.0, 0.0, 0.0};
    // Unit; the normal of a plane.
    geometry::Vector3 axis{0.0, 0.0, 1.0};
    // Unit; the direction of angle 0 (a plane's first in-plane direction).
    geometry::Vector3 referenceDirection{1.0, 0.0, 0.0};
    double radius = 0.0;
    double minorRadius = 0.0;
    // The radius at axial height h above `origin` is radius + h tan(halfAngle).
    double halfAngle = 0.0;
    double uLow = 0.0;
    double uHigh = 1.0;
    double vLow = 0.0;
    double vHigh = 1.0;
    bool moved = false;
    // Pending translation of a freeform surface; also the displacement of an
    // offset plane or cone.
    geometry::Vector3 translation{0.0, 0.0, 0.0};
    geometry::Transform3 transform = geometry::Transform3::identity();
    bool hasTransform = false;
    bool fitted = false;
    bool reversed = false;
    bool mirrored = false;
    // Freeform kind only: the surface evaluated (perhaps an extended copy of
    // the source), the placed surface itself, and the nearest-point cache.
    std::shared_ptr<const geometry::AnalyticSurface> evaluationSurface;
    std::shared_ptr<const geometry::AnalyticSurface> sourceSurface;
    std::shared_ptr<Nearest> nearest;
    double pendingOffset = 0.0;

    // Evaluation. The normal is the natural one: `reversed` is not applied.
    [[nodiscard]] geometry::Vector3 normal(const geometry::Point3& p) const;
    [[nodiscard]] std::pair<double, double> parametersOf(const geometry::Point3& p) const;
    [[nodiscard]] geometry::Point3 pointAt(double u, double v) const;

    // Measures.
    [[nodiscard]] double signedDistance(const geometry::Point3& p) const;
    // Translating the surface by v leaves it in place.
    [[nodiscard]] bool translationKeeps(const geometry::Vector3& v) const;
    [[nodiscard]] geometry::Point3 apex() const;

    // Fits the v interval to sample points of the face, turns a plane to the
    // face's normal n at p and sets `reversed` and `fitted`.
    void fitRange(const std::vector<geometry::Point3>& samples, const geometry::Point3& p,
                  const geometry::Vector3& n);

    // Freeform kind: the nearest-point answer for p, in the shared cache.
    Nearest& nearestPoint(const geometry::Point3& p) const;
    // Freeform kind: widens the evaluation surface by about the margin;
    // applies the pending translation, transform and offset; turns a
    // revolved surface about its own axis. Other kinds are left unchanged.
    void extend(double margin);
    void applyMove(double tolerance);
    void turn(double angle);
};

}  // namespace morvi::topology::face_move
