#pragma once

// Closed-form crossings of a ray with prepared faces: planes, cylinders,
// cones and spheres by a quadratic, tori by certified quartic root isolation.
// Every doubtful meeting (grazing, tangent, on a trim boundary, at the ray's
// origin) abandons the ray direction rather than guessing.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/classification/solid_classification.h"

namespace morvi::geometry {
class AnalyticSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

struct PreparedFace;

inline constexpr const char* analyticBoundaryReason =
    "Ray meets an analytic face on its boundary, at its origin or at a tangent";
inline constexpr const char* toroidalBoundaryReason = "Ray meets a toroidal face on its boundary or at a tangent";
inline constexpr const char* cylindricalBoundaryReason = "Ray meets a cylindrical face on its boundary";

// One ray from P along the unit direction d, out to the extent L.
struct SolidRay {
    geometry::Point3 origin;
    geometry::Vector3 direction;
    double extent = 0.0;
    double linearTolerance = 0.0;
    double tightTolerance = 0.0;
    std::uint64_t trimWorkBudget = 0;
    const SolidCancel* cancel = nullptr;
};

// What a closed-form path did with a face.
enum class FaceCrossing { finished, abandoned, handedOn };

// Signed distance from a plane, cylinder, cone or sphere.
[[nodiscard]] double analyticSignedDistance(const geometry::AnalyticSurface& surface, const geometry::Point3& point);
[[nodiscard]] bool isClosedFormAnalytic(const geometry::AnalyticSurface& surface) noexcept;

// Where X lies on the face: outside, inside or unresolved.
[[nodiscard]] SolidPointLocation classifyAnalyticHit(const PreparedFace& face, const geometry::Point3& point,
                                                     std::uint64_t trimWorkBudget, const SolidCancel& cancel);

// Adds the face's crossings to `count`; `finished` or `abandoned`.
[[nodiscard]] FaceCrossing analyticRayCrossings(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count);
// Older revisions: `finished` skips a plane the ray starts on but outside of.
[[nodiscard]] FaceCrossing planeOriginCheck(const PreparedFace& face, const SolidRay& ray);
[[nodiscard]] FaceCrossing cylinderOriginPath(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count);

// Ray distances t in (0, L) where the ray meets the torus, ascending; empty
// optional when the ray touches it.
[[nodiscard]] std::optional<std::vector<double>> torusRayCrossings(const geometry::ToroidalSurface& torus,
                                                                   const geometry::Point3& origin,
                                                                   const geometry::Vector3& direction, double extent,
                                                                   double tolerance);
[[nodiscard]] double torusSignedDistance(const geometry::ToroidalSurface& torus, const geometry::Point3& point);
[[nodiscard]] bool onSpindleInnerSheet(const geometry::ToroidalSurface& torus, const geometry::Point3& point);
[[nodiscard]] SolidPointLocation classifyTorusHit(const geometry::ToroidalSurface& torus, const geometry::Point3& point,
                                                  const PreparedFace& face, const SolidCancel& cancel);
// Adds the face's crossings to `count`; `finished`, `abandoned`, or `handedOn`
// when the ray starts on the face itself.
[[nodiscard]] FaceCrossing toroidalRayCrossings(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count);

// Real roots in [lo, hi], ascending, of c0 + c1 s + ... (ascending powers),
// bracketed between stationary points and bisected.
[[nodiscard]] std::vector<double> realPolynomialRoots(const std::vector<double>& coefficients, double lo, double hi);
[[nodiscard]] std::vector<double> polynomialDerivative(const std::vector<double>& coefficients);

}  // namespace morvi::topology
