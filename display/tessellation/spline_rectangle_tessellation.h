#pragma once
// An untrimmed spline face whose boundary runs along the four sides of a
// parameter rectangle, tessellated as a structured grid: breakpoints are
// doubled per direction until the chord and normal angle hold (and refined
// along grid lines when the doubling stops at its caps), the interior grid
// is split cell by cell, and a strip zips the outermost ring of grid
// vertices to the face's boundary samples, so the boundary is exactly the
// shared edge samples.

#include <vector>

#include "display/tessellation/display_mesh.h"
#include "display/tessellation/spline_face_dispatch.h"

namespace morvi::geometry {
class BSplineSurface;
class Point3;
class RationalBSplineSurface;
struct ParameterDomain;
struct SurfaceParameterDomain;
}  // namespace morvi::geometry

namespace morvi::display {

struct TessellationLimits;
struct TessellationTolerances;

struct SplineRectangleRequest {
    DisplayFaceId face;
    // Triangles face along Su x Sv.
    bool orientation = true;
    // The outer loop's points; lifted by projection when no samples are
    // given (a face without p-curves).
    const std::vector<geometry::Point3>& loopPoints;
    const std::vector<PatchBoundarySample>& samples;
    const geometry::SurfaceParameterDomain& rectangle;
    const TessellationTolerances& tolerances;
    const TessellationLimits& limits;
    DisplayMesh& mesh;
};

// Appends the face or throws: "B-spline surface tessellation currently
// requires an outer domain rectangle" for a sample off every side, "B-spline
// surface tessellation could not satisfy tolerance before its segment
// limit", the vertex and triangle limits (checked before anything is
// written, and while breakpoints are refined).
void tessellateSplineRectangle(const geometry::BSplineSurface& surface, const SplineRectangleRequest& request);
void tessellateSplineRectangle(const geometry::RationalBSplineSurface& surface, const SplineRectangleRequest& request);

// The n + 1 values lerp(lower, upper, i / n), exact at both ends.
[[nodiscard]] std::vector<double> uniformBreakpoints(const geometry::ParameterDomain& range, unsigned n);

}  // namespace morvi::display
