#pragma once
// Faces on cones, cylinders, spheres and tori: every boundary loop is lifted
// into the surface's (u, v) parameters, the lift is checked against the
// loop's points, and the lifted loops go to the adaptive trimmed-face
// triangulation. A lift that cannot be trusted (a loop winding round the
// axis, a point the parameters do not reproduce) is never an error: the
// answer is false, the mesh is untouched and the caller takes its next path.

#include <vector>

#include "display/tessellation/display_mesh.h"
#include "display/tessellation/edge_sample.h"

namespace morvi::geometry {
class ConicalSurface;
class CylindricalSurface;
class SphericalSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::display {

struct TessellationLimits;
struct TessellationTolerances;

// faceSameSense: the face's own flag (the sphere walks its poles by it);
// sameSense: whether the triangles face along Su x Sv.
struct AnalyticFaceRequest {
    const topology::Brep& brep;
    const topology::FaceBound& outerBound;
    const std::vector<const topology::FaceBound*>& innerBounds;
    const EdgeSampleTable& edgeSamples;
    DisplayFaceId face;
    bool faceSameSense = true;
    bool sameSense = true;
    const TessellationTolerances& tolerances;
    const TessellationLimits& limits;
    DisplayMesh& mesh;
};

bool tessellateAnalyticFace(const geometry::ConicalSurface& surface, const AnalyticFaceRequest& request);
// Lifts within the chord itself (the others within max(1e-6, chord / 1000));
// a loop point beyond the axial domain throws the evaluation's
// out-of-range error.
bool tessellateAnalyticFace(const geometry::CylindricalSurface& surface, const AnalyticFaceRequest& request);
bool tessellateAnalyticFace(const geometry::SphericalSurface& surface, const AnalyticFaceRequest& request);
bool tessellateAnalyticFace(const geometry::ToroidalSurface& surface, const AnalyticFaceRequest& request);

}  // namespace morvi::display
