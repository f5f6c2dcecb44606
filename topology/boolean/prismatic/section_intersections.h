#pragma once

// Where two section arcs of any kinds meet, as fractions along each, with
// the near-tangent handling of the prismatic Boolean's retries; and the
// fraction and on-arc tests every later step shares.

#include <vector>

#include "topology/boolean/prismatic/section_arc.h"

namespace morvi::topology::prismatic {

class Engine;

// One unit of work; appends the fraction on `a` and on `b` of every meeting
// of the two arcs (end points that lie on the other arc included), each
// clamped to [0, 1], unsorted and possibly repeated. Sets
// `engine.tangentSeen` when a near-tangent meeting lies on both. Throws
// Error "union_ambiguous" "Spline cross-sections run along each other" when
// a spline search cannot separate the curves.
void intersections(Engine& engine, const Arc& a, const Arc& b, std::vector<double>& onA, std::vector<double>& onB);

// The fraction of the arc at which p lies (nearest point of a spline, angle
// of a circle, projection on a line); not clamped.
[[nodiscard]] double arcFraction(const Arc& arc, SectionPoint p);

// p's fraction lies in [-1e-9, 1 + 1e-9] and the arc passes within the
// engine's tolerance of p there.
[[nodiscard]] bool liesOnArc(const Engine& engine, const Arc& arc, SectionPoint p);

// The first end point of a or b within 20 tolerances of p that lies on both
// arcs, else p.
[[nodiscard]] SectionPoint snapMeeting(const Engine& engine, const Arc& a, const Arc& b, SectionPoint p);

}  // namespace morvi::topology::prismatic
