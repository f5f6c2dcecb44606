#pragma once

// One side-face piece of an extrusion profile in the sketch plane: a line, a
// circular arc of at most a quarter turn (or a whole circle), an exact
// rational quadratic piece of an ellipse, or a spline (or part of one).

#include <cstdint>
#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::topology {

struct ExtrusionSegment {
    geometry::ParameterPoint2 startPoint{0.0, 0.0};
    geometry::ParameterPoint2 endPoint{0.0, 0.0};
    geometry::ParameterPoint2 centre{0.0, 0.0};  // circular segments only
    double radius = 0.0;                         // above 0 marks a circular segment
    // The angle of a circular segment, the spline parameter of a spline
    // segment, 0 or 1 on an ellipse piece, the line parameter of a line.
    double startParameter = 0.0;
    double endParameter = 0.0;
    std::int32_t degree = 0;  // above 0 marks a spline segment (2 for ellipse pieces)
    std::vector<geometry::ParameterPoint2> controlPoints;
    std::vector<double> weights;  // ellipse pieces: three
    std::vector<double> knotValues;
    std::vector<std::int32_t> multiplicities;

    [[nodiscard]] bool isCircular() const noexcept { return radius > 0.0; }
    [[nodiscard]] bool isSpline() const noexcept { return degree > 0; }
};

// The segments of one profile loop in order. A closed loop returns to its
// first segment's start; an open one (sheets only) ends at its last
// segment's end.
struct ExtrusionSegmentLoop {
    std::vector<ExtrusionSegment> segments;
    bool closed = true;
};

}  // namespace morvi::topology
