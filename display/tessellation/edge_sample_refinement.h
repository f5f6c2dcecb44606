#pragma once
// Refinement of an edge's shared samples against the spline and cylindrical
// faces that meet at it. A sampling fine enough for the edge's curve may be
// too coarse for a face that bends across the edge or whose normal turns
// quickly along it; samples are added at parameter midpoints until, between
// neighbours, the normals along the p-curve turn by at most the normal angle
// and the surface midway lies within half the chord tolerance of the chord.
// The refined list replaces the edge's samples, so the edge's other face
// refines the refined list and both faces see the same samples.

#include <cstdint>
#include <vector>

#include "display/tessellation/edge_sample.h"
#include "display/tessellation/tessellation_settings.h"

namespace morvi::geometry {
class AnalyticCurve;
class BSplineSurface;
class CylindricalSurface;
class ParametricCurve;
class RationalBSplineSurface;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct Edge;
struct PCurve;
}  // namespace morvi::topology

namespace morvi::display {

// What the body driver hands over for one p-curve of one edge. Called once
// per surface alternative with the p-curve's surface when it is of that
// kind, with nothing otherwise (a call with nothing returns at once).
struct EdgeRefinementContext {
    const topology::PCurve& pcurve;
    const topology::Brep& brep;
    const topology::Edge& edge;
    std::vector<EdgeSample>& samples;
    TessellationTolerances tolerances;
    TessellationLimits limits;
    // Edge samples the same driver call produced for earlier edges.
    std::uint64_t samplesUsed = 0;

    void operator()(const geometry::BSplineSurface* surface) const;
    void operator()(const geometry::RationalBSplineSurface* surface) const;
    void operator()(const geometry::CylindricalSurface* surface) const;
};

// Replaces samples by the refined list of at most budget samples; on a
// throw the list is unchanged. Throws "Spline boundary sample limit
// exceeded" (std::length_error) past the budget and "Spline boundary
// refinement did not converge" (std::runtime_error) when 24 halvings of a
// pair do not bring it within half the chord tolerance.
void refineEdgeSamples(const geometry::BSplineSurface& surface, const geometry::ParametricCurve& pcurve,
                       const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                       const TessellationTolerances& tolerances, std::uint64_t budget);
void refineEdgeSamples(const geometry::CylindricalSurface& surface, const geometry::ParametricCurve& pcurve,
                       const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                       const TessellationTolerances& tolerances, std::uint64_t budget);
void refineEdgeSamples(const geometry::RationalBSplineSurface& surface, const geometry::ParametricCurve& pcurve,
                       const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                       const TessellationTolerances& tolerances, std::uint64_t budget);

}  // namespace morvi::display
