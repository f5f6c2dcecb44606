#pragma once
// The choice, for a face on a B-spline or rational B-spline surface, between
// the tessellator of an untrimmed rectangular patch and that of a general
// trimmed face, with the boundary samples the patch tessellator needs; the
// bisection of a straight parameter-space boundary span of a patch until
// the surface follows the 3-D chord; and whether a surface carries a p-curve
// of an edge.

#include <vector>

#include "display/tessellation/edge_sample.h"
#include "geometry/ids/stable_id.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class BSplineSurface;
class RationalBSplineSurface;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct Face;
struct PCurve;
}  // namespace morvi::topology

namespace morvi::display {

// A p-curve point in the surface's parameters and the shared edge sample's
// 3-D point at the same curve parameter.
struct PatchBoundarySample {
    double u = 0.0;
    double v = 0.0;
    geometry::Point3 point{0.0, 0.0, 0.0};
};

struct ParameterBox {
    double uLower = 0.0;
    double uUpper = 0.0;
    double vLower = 0.0;
    double vUpper = 0.0;
};

enum class SplineFaceRoute { patch, trimmed };

struct SplineFaceChoice {
    SplineFaceRoute route = SplineFaceRoute::trimmed;
    // For a patch: the box of its p-curves' end points (the surface's domain
    // when it has none) and every edge sample with its (u, v).
    ParameterBox box;
    std::vector<PatchBoundarySample> boundarySamples;
};

// A face with inner bounds, p-curves spanning no area, or a p-curve point
// or boundary sample off all four sides of their box (by more than 1e-9) is
// trimmed; otherwise the face is the full rectangle of its p-curves' box.
// Throws "P-curve edge samples are missing" when an edge of a patch has no
// shared samples.
[[nodiscard]] SplineFaceChoice chooseSplineFaceRoute(const geometry::BSplineSurface& surface,
                                                     const topology::Brep& brep, const topology::Face& face,
                                                     bool hasInnerBounds, const EdgeSampleTable& edgeSamples);
[[nodiscard]] SplineFaceChoice chooseSplineFaceRoute(const geometry::RationalBSplineSurface& surface,
                                                     const topology::Brep& brep, const topology::Face& face,
                                                     bool hasInnerBounds, const EdgeSampleTable& edgeSamples);

// One record of a patch boundary: a caller-chosen coordinate along the
// boundary, the parameters and the surface point.
struct PatchBoundaryRecord {
    double position = 0.0;
    double u = 0.0;
    double v = 0.0;
    geometry::Point3 point{0.0, 0.0, 0.0};
};

template <class Surface>
struct BoundaryBisection {
    const Surface& surface;
    double chord = 0.0;
    // Receives the new records of one span in boundary order; the caller
    // puts them between the span's ends.
    std::vector<PatchBoundaryRecord>& output;
};

// Halves the span at its parameter midpoint while the surface there is
// farther than the chord tolerance from the 3-D chord, at most depth levels
// (2^depth - 1 new records).
void bisectBoundarySpan(const BoundaryBisection<geometry::BSplineSurface>& context, const PatchBoundaryRecord& r0,
                        const PatchBoundaryRecord& r1, int depth);
void bisectBoundarySpan(const BoundaryBisection<geometry::RationalBSplineSurface>& context,
                        const PatchBoundaryRecord& r0, const PatchBoundaryRecord& r1, int depth);

// Whether some p-curve of the list has both identities.
[[nodiscard]] bool hasPCurveOnSurface(const std::vector<topology::PCurve>& pcurves,
                                      const geometry::StableId<geometry::EdgeIdTag>& edge,
                                      const geometry::SurfaceId& surface);

}  // namespace morvi::display
