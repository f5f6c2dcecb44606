#pragma once

// Surface area of B-reps whose faces are planes bounded by edges, or
// parameter rectangles of curved surfaces (the side faces of extrusions),
// integrated by Gauss-Legendre quadrature between knots; for comparing built
// solids with exact formulas and with the reference library.

#include "topology/brep/brep.h"

namespace morvi::topology::testing {

// A planar face: half the closed integral of x dy - y dx in the plane's
// frame over its bounds' edges. Any other face: the integral of
// |S_u x S_v| over its surface's v domain and, in u, the parameter range of
// the first edge of its first bound (the bottom edge of an extruded side).
[[nodiscard]] double faceArea(const Brep& brep, const Face& face);
[[nodiscard]] double surfaceArea(const Brep& brep);

// The volume the faces enclose, from the divergence theorem over the same
// parameter rectangles (NaN for a face that cannot be followed). The
// validator's own volume samples spline faces and is not exact enough to
// compare with formulas.
[[nodiscard]] double enclosedVolume(const Brep& brep);

}  // namespace morvi::topology::testing
