#pragma once
// Curved faces tessellated from their native trims: the trim loops are
// walked over the body's shared edge samples (each sample's parameter
// mapped through the occurrence's p-curve), offered to the adaptive
// triangulation, and otherwise ear-clipped in (u, v) and refined by edge
// midpoints and centroids. Trim edges are never split, so the face's
// boundary in the mesh is the shared edge polyline.

#include "display/tessellation/display_mesh.h"
#include "display/tessellation/edge_sample.h"

namespace morvi::geometry {
class BSplineSurface;
class CylindricalSurface;
class RationalBSplineSurface;
class RevolutionSurface;
class SphericalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
}

namespace morvi::display {

struct TessellationLimits;
struct TessellationTolerances;

struct TrimmedFaceRequest {
    const topology::Brep& brep;
    DisplayFaceId face;
    // The face's outward side is the side of Su x Sv.
    bool orientation = true;
    const EdgeSampleTable& edgeSamples;
    const TessellationTolerances& tolerances;
    const TessellationLimits& limits;
    DisplayMesh& mesh;
};

// Throws the trims' own message when they cannot be resolved, "Spline face
// has no native trims", "Spline trim occurrence is missing", the limits
// "Trimmed spline vertex limit exceeded" / "Trimmed spline triangle limit
// exceeded", and "Trimmed spline display refinement did not converge".
void tessellateTrimmedFace(const geometry::BSplineSurface& surface, const TrimmedFaceRequest& request);
void tessellateTrimmedFace(const geometry::RationalBSplineSurface& surface, const TrimmedFaceRequest& request);
void tessellateTrimmedFace(const geometry::CylindricalSurface& surface, const TrimmedFaceRequest& request);
void tessellateTrimmedFace(const geometry::SphericalSurface& surface, const TrimmedFaceRequest& request);
void tessellateTrimmedFace(const geometry::RevolutionSurface& surface, const TrimmedFaceRequest& request);

}  // namespace morvi::display
