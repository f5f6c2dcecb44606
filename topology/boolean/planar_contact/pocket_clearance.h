#pragma once

// The certificate that a pocket tool, flush with a target face, lies below
// its cap touching the plane only through it, and that every other target
// face keeps clear of the tool: by height, plan, disc and ring tests about
// coaxial surfaces, the torus's radial range, exact cylinder heights, or the
// tool lying wholly on one side of a target plane.

#include <set>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
struct Face;
struct Shell;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// `origin`, `planeX` and `planeY` are the target cap plane's frame, `normal`
// the target cap's outward normal (the tool lies on the other side).
// `skippedTargetFaces` (may be null) are faces a caller has dealt with. A
// refusal leaves the reason "Pocket tool does not lie below its cap" or
// "Potentially interacting target face meets the pocket".
[[nodiscard]] bool pocketContactClear(Bounds& bounds, const Brep& brep, const Shell& target, const Shell& tool,
                                      const Face& targetCap, const Face& toolCap, const geometry::Point3& origin,
                                      const geometry::Vector3& normal, const geometry::Vector3& planeX,
                                      const geometry::Vector3& planeY, const std::set<FaceId>* skippedTargetFaces);

}  // namespace morvi::topology::planar_contact_detail
