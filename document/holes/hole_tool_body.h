#pragma once

// The cutting tool of one hole: its half-section drawn in a sketch plane that
// holds the drilling axis, turned a full turn about that axis.

#include <cstdint>
#include <memory>

#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::document {
struct HoleCallout;
}

namespace morvi::topology {

class Brep;

// A unit vector perpendicular to `direction`, chosen the same way for every
// hole so that tools of equal holes are built alike. `direction` need not be
// unit length but must not be zero.
[[nodiscard]] geometry::Vector3 holeRadialDirection(const geometry::Vector3& direction);

// The tool of a hole at `point` drilled along `direction` (unit): a solid of
// revolution whose identities lie in `toolNamespace`. `throughDepth` is the
// bore depth of a hole through all; a blind hole takes its own depth.
// Refusals are std::invalid_argument "code: sentence" ("hole_dimension", the
// size checks' codes, the revolve's codes).
[[nodiscard]] std::shared_ptr<const Brep> holeToolBody(const document::HoleCallout& hole, const geometry::Point3& point,
                                                       const geometry::Vector3& direction, double throughDepth,
                                                       const geometry::GeometryTolerance& tolerance,
                                                       std::uint64_t toolNamespace);

}  // namespace morvi::topology
