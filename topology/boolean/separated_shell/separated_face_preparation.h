#pragma once

// Prepares one face of a placed operand for the separated-shell Boolean: its
// resolved trims, a parameter rectangle covering it, a parametric tolerance
// matched to the surface's scale and a witness point proved inside its trims.

#include <cstdint>
#include <vector>

#include "geometry/primitives/parameter_domain.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/boolean/separated_shell/separated_shell_work.h"
#include "topology/boolean/solid_boolean_types.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology {
struct BrepValidationPolicy;
}

namespace morvi::topology::separated_shell_detail {

// Union of the parameter boxes of every trim occurrence of a face.
struct TrimBox {
    double umin = 0.0;
    double umax = 0.0;
    double vmin = 0.0;
    double vmax = 0.0;
};

// A plane is covered by its trim box; every other kind by its own domain.
[[nodiscard]] geometry::SurfaceParameterDomain faceParameterRectangle(const geometry::AnalyticSurface& surface,
                                                                      const TrimBox& box);

// The consecutive pieces of [a, b] cut at the knot values strictly inside it.
[[nodiscard]] std::vector<geometry::ParameterDomain> splitDomainAtKnots(const geometry::ParameterDomain& domain,
                                                                        const std::vector<double>& knots);

// The rectangle cut at the surface's knots (splines in both directions, a
// surface of revolution at its profile's knots); a spline cut into more than
// limits.maxCells pieces fails ("union_budget", "Native face knot budget
// exceeded").
void appendFaceRectangles(const geometry::SurfaceParameterDomain& rectangle, const geometry::AnalyticSurface& surface,
                          const SolidUnionLimits& limits, std::vector<geometry::SurfaceParameterDomain>& out);

// The face record of `face` of the placed B-rep; `prepared` faces of this
// Boolean came before it.
[[nodiscard]] SeparatedFace prepareSeparatedFace(const std::shared_ptr<const Brep>& brep, const FaceId& face,
                                                 const IdentityWords& operand, std::uint64_t prepared,
                                                 const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                                 SeparatedShellWork& work);

}  // namespace morvi::topology::separated_shell_detail
