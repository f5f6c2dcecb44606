#pragma once

// Replaces the spline geometry of a merged operand body that is exactly
// analytic by the analytic form, so that the later phases meet planes,
// cylinders, cones, spheres, tori and circles, for which they have exact
// rules. Identities stay; every p-curve on a changed face or edge is rebuilt.
// All or nothing: the input comes back unchanged unless every decided change
// can be carried out and the new body validates.

#include <memory>

namespace morvi::topology {
class Brep;
}

namespace morvi::topology::freeform_detail {

class Engine;

// Polls the engine before each face, pass, p-curve and candidate; its stop
// failures and the geometry types' invalid-argument exceptions pass through.
[[nodiscard]] std::shared_ptr<const Brep> recogniseAnalyticGeometry(Engine& engine, std::shared_ptr<const Brep> body);

}  // namespace morvi::topology::freeform_detail
