#pragma once

// The working records of one profile analysis: the accepted curves with
// their polylines and endpoint clusters, and the polyline segments the
// crossing search walks. Nothing here outlives a call of sketchProfile.

#include <cstddef>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document::profile_detail {

struct ProfileCurve {
    SketchEntityId entity;
    double first = 0.0;  // the entity's range as it stores it
    double last = 0.0;
    std::vector<geometry::ParameterPoint2> samples;  // first at `first`, last at `last`
    std::size_t startNode = 0;
    std::size_t endNode = 0;
    bool sampled = false;            // false for lines
    double chordBound = 0.0;         // 0 for lines
    bool selfCrossingExempt = true;  // only a spline can cross itself
};

struct ProfileSegment {
    std::size_t curve = 0;
    std::size_t index = 0;  // 0 for the segment leaving the curve's first sample
    geometry::ParameterPoint2 start{0.0, 0.0};
    geometry::ParameterPoint2 end{0.0, 0.0};
};

}  // namespace morvi::document::profile_detail
