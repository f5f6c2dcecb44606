#pragma once

// An analytic surface rebuilt over a parameter window reaching a little past
// its own domain, so that a certification near the domain's edge is not cut
// off by it.

#include <optional>

#include "geometry/primitives/parameter_domain.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology::freeform_detail {

struct RestrictedSurface {
    geometry::AnalyticSurface surface;
    geometry::ParameterDomain u;
    geometry::ParameterDomain v;
};

// A cylinder, cone, sphere or torus over its domain widened by du and dv
// (angles within one turn, a full turn re-centred on `referenceU`); none for
// every other kind or when the widened surface cannot be built.
[[nodiscard]] std::optional<RestrictedSurface> restrictedAnalyticSurface(const geometry::AnalyticSurface& surface,
                                                                         double du, double dv, double referenceU);

}  // namespace morvi::topology::freeform_detail
