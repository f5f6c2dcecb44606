#pragma once

// Conservative reach of a body's material along a direction: every value
// (T p - o) . d for p on the body's boundary lies in the returned interval,
// in floating point, because all arithmetic is rounded outward.

#include <cstddef>
#include <functional>
#include <optional>

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/point3.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class ParametricCurve;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::topology {

class Brep;

struct NativeBodyBox {
    geometry::ParameterDomain x;
    geometry::ParameterDomain y;
    geometry::ParameterDomain z;
    bool loose = false;
};

// The tight bound: both ends narrowed to within 1e-4 (plus 1e-9 relative) of
// the true value unless `loose` comes back set. Throws on failure.
[[nodiscard]] geometry::ParameterDomain boundNativeBodyMaterialExtent(
    const Brep& brep, BodyId body, geometry::Point3 origin, geometry::Direction3 direction,
    const geometry::Transform3& placement, std::size_t budget, std::function<bool()> cancel, bool* loose);

// The cheap bound over whole surface domains (planes: trim boxes). Throws on
// failure.
[[nodiscard]] geometry::ParameterDomain boundNativeBodyProjection(const Brep& brep, BodyId body,
                                                                  geometry::Point3 origin,
                                                                  geometry::Direction3 direction,
                                                                  const geometry::Transform3& placement,
                                                                  std::size_t budget, std::function<bool()> cancel);

// The placed body's axis-aligned box; empty when no bound could be made.
// Never throws.
[[nodiscard]] std::optional<NativeBodyBox> boundNativeBodyBox(const Brep& brep, BodyId body,
                                                              const geometry::Transform3& placement);

// The (u, v) box of a p-curve over a parameter range: closed-form for circles
// and ellipses of at most one turn, the curve's parameter bounds otherwise.
[[nodiscard]] geometry::SurfaceParameterDomain pcurveParameterBox(const geometry::ParametricCurve& curve,
                                                                  geometry::ParameterDomain range);

}  // namespace morvi::topology
