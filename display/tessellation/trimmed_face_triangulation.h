#pragma once
// Adaptive triangulation of a curved face whose boundary loops are already
// lifted into the surface's (u, v) parameters: a constrained Delaunay
// triangulation of the loops in a parameter plane scaled to be roughly
// isometric, refined by circumcentres and centroids until every triangle
// lies within the chord and normal-angle tolerances. Boundary vertices are
// exactly the given loop points (the shared edge samples), so neighbouring
// faces meet without cracks.

#include <vector>

#include "display/tessellation/display_mesh.h"
#include "display/triangulation/point2.h"

namespace morvi::geometry {
class BSplineSurface;
class ConicalSurface;
class CylindricalSurface;
class Point3;
class RationalBSplineSurface;
class RevolutionSurface;
class SphericalSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::display {

class ConstrainedTriangulation;
struct TessellationLimits;
struct TessellationTolerances;

// Loop 0 is the outer boundary, the others are holes; a loop does not
// repeat its first point. Parameter points are (u, v).
using ParameterLoops = std::vector<std::vector<Point2>>;
using PointLoops = std::vector<std::vector<geometry::Point3>>;

// True: the face was appended to the mesh. False: nothing was appended (the
// loops cannot be triangulated, the result does not cover them, or the
// per-face budget ran out) and the caller takes another route. Limits throw
// "Trimmed spline vertex limit exceeded" / "Trimmed spline triangle limit
// exceeded" (std::length_error) with the mesh unchanged.
bool triangulateTrimmedFace(const geometry::CylindricalSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);
bool triangulateTrimmedFace(const geometry::ConicalSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);
bool triangulateTrimmedFace(const geometry::SphericalSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);
bool triangulateTrimmedFace(const geometry::ToroidalSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);
bool triangulateTrimmedFace(const geometry::BSplineSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);
bool triangulateTrimmedFace(const geometry::RationalBSplineSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);
bool triangulateTrimmedFace(const geometry::RevolutionSurface& surface, DisplayFaceId face, bool orientation,
                            const ParameterLoops& parameterLoops, const PointLoops& pointLoops,
                            const TessellationTolerances& tolerances, const TessellationLimits& limits,
                            DisplayMesh& mesh);

// Whether the alive inside triangles cover exactly the region of the loops
// the triangulation was built from: every loop edge used once, and the
// triangles' area equal (to 1e-6 relative) to the outer loop's area less
// the holes'.
[[nodiscard]] bool triangulationCoversLoops(const ConstrainedTriangulation& triangulation,
                                            const std::vector<std::vector<Point2>>& loops);

}  // namespace morvi::display
