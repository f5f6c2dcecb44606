#pragma once
// Normals and clamped evaluations of the curved surface kinds for display
// tessellation. Tessellators evaluate at parameters that arithmetic may put
// a hair outside the domain, and need a unit normal at every vertex, also at
// poles and collapsed spline edges where du x dv vanishes: there the normal
// is taken a fixed short way inside the parameter rectangle, so the same
// input always gives the same bits.

#include <optional>

namespace morvi::geometry {
class BSplineSurface;
class ConicalSurface;
class CylindricalSurface;
class Direction3;
class Point3;
class RationalBSplineSurface;
class RevolutionSurface;
class SphericalSurface;
class ToroidalSurface;
struct SurfaceDerivatives;
struct SurfaceEvaluation;
struct SurfaceParameterDomain;
}  // namespace morvi::geometry

namespace morvi::display {

// u and v snapped into the surface's domains first.
[[nodiscard]] geometry::SurfaceDerivatives surfaceDerivativesAt(const geometry::BSplineSurface& surface, double u,
                                                                double v);
[[nodiscard]] geometry::SurfaceDerivatives surfaceDerivativesAt(const geometry::RationalBSplineSurface& surface,
                                                                double u, double v);

// Any angle u; v clamped into the v domain (for the cylinder only snapped
// when a hair outside, so a truly outside v is still refused).
[[nodiscard]] geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::CylindricalSurface& surface, double u,
                                                              double v);
[[nodiscard]] geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::ConicalSurface& surface, double u,
                                                              double v);
[[nodiscard]] geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::SphericalSurface& surface, double u,
                                                              double v);
[[nodiscard]] geometry::SurfaceEvaluation surfaceEvaluationAt(const geometry::RevolutionSurface& surface, double u,
                                                              double v);

[[nodiscard]] geometry::Point3 surfacePointAt(const geometry::BSplineSurface& surface, double u, double v);
[[nodiscard]] geometry::Point3 surfacePointAt(const geometry::RationalBSplineSurface& surface, double u, double v);
[[nodiscard]] geometry::Point3 surfacePointAt(const geometry::CylindricalSurface& surface, double u, double v);
[[nodiscard]] geometry::Point3 surfacePointAt(const geometry::ConicalSurface& surface, double u, double v);
[[nodiscard]] geometry::Point3 surfacePointAt(const geometry::SphericalSurface& surface, double u, double v);
[[nodiscard]] geometry::Point3 surfacePointAt(const geometry::RevolutionSurface& surface, double u, double v);

// The unit du x dv of the evaluations above (the torus unclamped), or none
// where it is at most 1e-15 long.
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::BSplineSurface& surface, double u,
                                                                  double v);
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::RationalBSplineSurface& surface,
                                                                  double u, double v);
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::CylindricalSurface& surface, double u,
                                                                  double v);
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::ConicalSurface& surface, double u,
                                                                  double v);
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::SphericalSurface& surface, double u,
                                                                  double v);
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::ToroidalSurface& surface, double u,
                                                                  double v);
[[nodiscard]] std::optional<geometry::Direction3> surfaceNormalAt(const geometry::RevolutionSurface& surface, double u,
                                                                  double v);

// The regular normal where it exists, else the first regular one of the
// nudged candidates (u', v'), (u', v), (u, v') with u' and v' moved 1e-7 of
// the domain width inside. Keeps the orientation of du x dv. Throws
// "B-spline surface singularity has no deterministic inward normal" when all
// three are singular.
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::BSplineSurface& surface, double u, double v,
                                                       const geometry::SurfaceParameterDomain& domain);
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::RationalBSplineSurface& surface, double u,
                                                       double v, const geometry::SurfaceParameterDomain& domain);
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::CylindricalSurface& surface, double u, double v,
                                                       const geometry::SurfaceParameterDomain& domain);
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::ConicalSurface& surface, double u, double v,
                                                       const geometry::SurfaceParameterDomain& domain);
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::SphericalSurface& surface, double u, double v,
                                                       const geometry::SurfaceParameterDomain& domain);
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::ToroidalSurface& surface, double u, double v,
                                                       const geometry::SurfaceParameterDomain& domain);
[[nodiscard]] geometry::Direction3 inwardSurfaceNormal(const geometry::RevolutionSurface& surface, double u, double v,
                                                       const geometry::SurfaceParameterDomain& domain);

}  // namespace morvi::display
