#pragma once

// The crossings of one face's trim curve with another face's trims, as the
// contact stages search them: ordered trim events within the engine's
// budget, read as (parameter on the curve, crossed edge, parameter on it).

#include <optional>
#include <vector>

#include "geometry/primitives/parameter_domain.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class ParametricCurve;
struct OrderedTrimEvents;
}  // namespace morvi::geometry

namespace morvi::topology::freeform_detail {

class Engine;
struct FaceData;

// The events of `curve` against `other`'s trims over `range` (the whole
// curve without one), with the trim limits min(remaining work, 200000),
// 4096, the per-face item budget and 80, and the engine's stop callback. A
// stop the search ran into is thrown as the engine's stop failure.
[[nodiscard]] geometry::OrderedTrimEvents orderContactTrimEvents(Engine& engine, const geometry::ParametricCurve& curve,
                                                                 const FaceData& other,
                                                                 const std::optional<geometry::ParameterDomain>& range);

struct ContactTrimCrossing {
    double parameter = 0.0;
    EdgeId crossedEdge;
    double crossedParameter = 0.0;
};

// Every crossed occurrence of ready events (the ordered events, then the
// second list; an event without a list of crossed occurrences crosses its
// own), at the midpoints of their enclosures; none when a crossed
// occurrence has no edge. A key `other` lacks fails "union_trim_identity".
[[nodiscard]] std::optional<std::vector<ContactTrimCrossing>> contactTrimCrossings(
    const geometry::OrderedTrimEvents& events, const FaceData& other);

}  // namespace morvi::topology::freeform_detail
