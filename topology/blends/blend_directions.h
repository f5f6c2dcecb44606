#pragma once

// Directions and curve parameters every step of the blend numerics shares.

#include <optional>
#include <span>

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class Direction3;
class Point3;
class Vector3;
struct ParameterDomain;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// v made unit; a vector of length 1e-300 or less is refused.
[[nodiscard]] geometry::Vector3 blendDirection(const geometry::Vector3& v);

// The unit tangent of the curve at t (inside its domain).
[[nodiscard]] geometry::Vector3 curveDirectionAt(const geometry::AnalyticCurve& curve, double t);

// The normal of the surface's own sense near p; none for a null surface.
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalNear(const geometry::AnalyticSurface* surface,
                                                                    const geometry::Point3& p);

// The parameter of the curve point nearest p. Lines answer beyond their
// domain; circles and ellipses the angle's turn nearest the domain; B-splines
// a parameter inside it. `samples`, when given, are the curve's 257 equally
// spaced points.
[[nodiscard]] double curveParameterOf(const geometry::AnalyticCurve* curve, const geometry::Point3& p,
                                      std::span<const geometry::Point3> samples = {});

// The line of a distance-angle chamfer from its end x0 on the measured face:
// `angle` radians from the line back to the edge point p, turned towards
// the other face's inward direction. Refuses faces too flat to turn to.
[[nodiscard]] geometry::Vector3 chamferLineDirection(const geometry::Point3& p, const geometry::Point3& x0,
                                                     const geometry::Vector3& otherInward, double angle);

// The step in the plane spanned by e1 and e2 that brings two linearised
// distances g0, g1 (with normals n0, n1) to zero; none when the normals are
// dependent in that plane (|determinant| <= determinantLimit).
[[nodiscard]] std::optional<geometry::Vector3> planeNewtonStep(const geometry::Vector3& n0, double g0,
                                                               const geometry::Vector3& n1, double g1,
                                                               const geometry::Vector3& e1,
                                                               const geometry::Vector3& e2, double determinantLimit);

// The turn of angle x inside the domain, or the one nearest it.
[[nodiscard]] double angleIntoDomain(double x, const geometry::ParameterDomain& domain);

}  // namespace morvi::topology::edge_blend_detail
