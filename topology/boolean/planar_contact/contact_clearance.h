#pragma once

// Certificates that a tool touching a contact plane lies on its own side of
// it, meeting the plane only through its contact face (straight walls rising
// from the contact outline, coaxial cylinders, a seated dome), and that no
// other face of the target near the tool rises above the plane.

#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class SphericalSurface;
}

namespace morvi::topology {
class Brep;
struct Face;
struct Shell;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// Every tool face but the contact face lies at or above the plane through
// `origin` across `direction` (heights along `direction`) and reaches it only
// through the contact face's edges and vertices.
[[nodiscard]] bool toolOnContactSide(Bounds& bounds, const Brep& brep, const Shell& tool, const Face& contactFace,
                                     const geometry::Point3& origin, const geometry::Vector3& direction);

// A spherical face standing on its seat circle, which is the contact face's
// outline in the plane, on the direction's side of its equator.
[[nodiscard]] bool sphericalFaceSeated(Bounds& bounds, const Brep& brep, const Face& sphereFace,
                                       const geometry::SphericalSurface& sphere, const Face& contactFace,
                                       const geometry::Point3& origin, const geometry::Vector3& direction);

// The target's faces near the tool's plan rectangle stay at or below the
// contact plane (`normal` points into the tool), and the tool is on its side.
// A crossing target face sets the reason "Potentially interacting target face
// crosses contact plane".
[[nodiscard]] bool unionContactClear(Bounds& bounds, const Brep& brep, const Shell& target, const Shell& tool,
                                     const Face& toolContactFace, const geometry::Point3& origin,
                                     const geometry::Vector3& normal, const geometry::Vector3& planeX,
                                     const geometry::Vector3& planeY);

}  // namespace morvi::topology::planar_contact_detail
