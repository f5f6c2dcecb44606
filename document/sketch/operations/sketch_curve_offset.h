#pragma once

// Offsetting moves sketch lines, circles and arcs sideways by a signed
// distance (positive to the left of the direction of travel). Curves that
// meet end to end are offset as one run: each is offset alone, then
// neighbouring offsets are cut or extended to meet again at the crossing
// nearest the source corner. A run whose offset turns back on itself or
// crosses itself is refused.

#include <cstddef>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_geometry_operation.h"

namespace morvi::document {

class SketchFeature;

// One chain of targets: indices into the target list in chain order, whether
// each is travelled from its end to its start, and whether the chain closes.
struct OffsetRun {
    std::vector<std::size_t> members;
    std::vector<bool> reversed;
    bool closed = false;
};

// The same curve travelled the other way (a circle is unchanged).
[[nodiscard]] SketchEntity reverseSketchCurve(SketchEntity curve);

// One offset curve per target, in the order of `operation.targets`; the
// target curves are copies of those entities. Throws "zero_offset" and the
// codes of the steps below.
[[nodiscard]] std::vector<SketchEntity> offsetSketchCurves(const SketchFeature& sketch,
                                                           const SketchGeometryOperation& operation,
                                                           const std::vector<SketchEntity>& targetCurves,
                                                           double tolerance);

// The runs that cover every target once. Throws "invalid_offset_tolerance",
// "duplicate_entity_target", "entity_not_in_sketch",
// "unsupported_offset_geometry" or "invalid_offset_run".
[[nodiscard]] std::vector<OffsetRun> offsetRuns(const SketchFeature& sketch, const std::vector<SketchEntityId>& targets,
                                                double tolerance);

// The offset copy of one line, circle or arc with the zero identity,
// validated at the tolerance. Throws "unsupported_offset_geometry" for any
// other kind.
[[nodiscard]] SketchEntity offsetSketchCurve(SketchEntity curve, double distance, double tolerance);

// Joins the offsets of one run in place (sources already oriented along the
// run) and checks them. Throws "disconnected_offset_input",
// "unjoinable_offset", "collapsed_connected_offset" or
// "self_intersecting_offset".
void joinOffsetRun(const std::vector<SketchEntity>& sources, std::vector<SketchEntity>& offsets, bool closed,
                   double tolerance);

// The same for a profile loop given head to tail. Throws "invalid_offset_run"
// when the lists differ in length.
void joinOffsetLoop(const std::vector<SketchEntity>& sources, std::vector<SketchEntity>& offsets, bool closed,
                    double tolerance);

struct OffsetCornerContext {
    const std::vector<SketchEntity>& sources;
    double tolerance;
    std::vector<SketchEntity>& offsets;
};

// Cuts or extends offsets[previous] and offsets[next] to their crossing
// nearest the sources' shared corner.
void joinOffsetCorner(OffsetCornerContext& context, std::size_t previous, std::size_t next);

// The same cut made even when the offsets already meet within the tolerance,
// for callers that need the corner exact (tapered walls put a vertex there
// that must lie on both neighbours). Throws "unjoinable_offset".
void meetOffsetCorner(OffsetCornerContext& context, std::size_t previous, std::size_t next);

}  // namespace morvi::document
