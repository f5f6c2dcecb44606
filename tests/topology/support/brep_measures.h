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

// The volume of a solid whose faces lie on planes and cones, from its edges
// alone, so faces may have any outline (tapered walls with conic corners):
// on such a face r . n equals a . n for a fixed point a (any point of a
// plane, a cone's apex), and the face's vector area is half the loop integral
// of r x dr, so the flux of r through it is a . (1/2) closed-integral r x dr.
// NaN for a face on any other surface.
[[nodiscard]] double planeAndConeVolume(const Brep& brep);

// The same measures for B-reps whose curved faces each cover their surface's
// whole parameter domain (the faces of revolved solids): those faces are
// integrated over the domain, between the knots of spline surfaces in both
// directions.
[[nodiscard]] double surfaceAreaOverDomains(const Brep& brep);
[[nodiscard]] double enclosedVolumeOverDomains(const Brep& brep);

// The same measures for any B-rep whose curved faces carry p-curves (the
// results of Booleans and splits): each curved face is integrated over the
// region its bounds cut from its surface's parameters, by Green's theorem
// along the p-curves (the density integrated across u, or across v when a
// bound winds round the u period; a seam's two uses take its two p-curves),
// so faces of any outline on any surface are measured; planar faces from
// their edges. NaN when a face's bounds cannot be followed in its
// parameters.
[[nodiscard]] double trimmedSurfaceArea(const Brep& brep);
[[nodiscard]] double trimmedRegionVolume(const Brep& brep);

}  // namespace morvi::topology::testing
