#pragma once

// A cut of the freeform engine: a stretch of a fitted intersection curve
// that lies inside the material of both faces of its pair, with the
// junctions its two ends share with every other cut, native edge and vertex
// that meets there. The engine's cut list keeps them in pair, interval and
// split order; later stages refer to cuts by index.

#include <cstddef>

#include "geometry/curves/bspline_curve.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "topology/boolean/freeform/boundary_endpoint_records.h"

namespace morvi::topology::freeform_detail {

struct NativeCut {
    std::size_t faceA = 0;
    std::size_t faceB = 0;
    geometry::BSplineCurve curve;
    geometry::ParameterBSplineCurve pcurveA;
    geometry::ParameterBSplineCurve pcurveB;
    // The fitted curve's distance bound to the true intersection.
    double errorBound = 0.0;
    // The cut's range on `curve`.
    double start = 0.0;
    double end = 0.0;
    Endpoint startEndpoint;
    Endpoint endEndpoint;
    geometry::SurfaceIntersectionChart chart;
    // Shorter than a quarter of the tolerance: both ends share one junction.
    bool collapsed = false;
};

}  // namespace morvi::topology::freeform_detail
