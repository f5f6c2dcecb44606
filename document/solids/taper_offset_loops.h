#pragma once

// The cross-sections of a tapered extrusion: at height h the sketch loops
// offset by tan(angle) x |h|, checked to be a valid profile still (each loop
// keeps its orientation, no loop crosses itself or another, holes stay
// inside the outer loop and apart). A level where the taper no longer holds
// is refused with a sentence naming how far it does hold on that side.

#include <string>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

// One loop of a tapered profile: lines and arcs only, every identity zero,
// outer loops counter-clockwise and holes clockwise.
struct TaperLoop {
    std::vector<SketchEntity> pieces;
    bool fullCircle = false;  // one arc of a whole turn
};

// The loop offset by d: lines move d to their left, arcs change radius by
// -sign(sweep) x d, and neighbours are cut or extended to meet again; the
// pieces keep their order and count. d = 0 returns the pieces as they are.
// Refusals are std::invalid_argument: "collapsed_connected_offset" (a whole
// circle's radius no longer above the tolerance, a piece turned back),
// "self_intersecting_offset", and the refusals of sketch curve offsetting.
[[nodiscard]] std::vector<SketchEntity> offsetTaperLoop(const TaperLoop& loop, double distance, double linearTolerance);

// Every loop of one region (outer first) offset by d and checked: throws
// "inverted_offset_loop" for a loop of zero area or the wrong orientation,
// "offset_loops_meet" when loops cross, a hole leaves the outer loop or
// enters another hole. d = 0 is not checked.
[[nodiscard]] std::vector<std::vector<SketchEntity>> offsetTaperLoops(const std::vector<TaperLoop>& loops,
                                                                      double distance, double linearTolerance);

// The points the orientation and containment checks use: one per line, and
// per arc at least two, one per sixteenth of a half turn.
[[nodiscard]] std::vector<geometry::ParameterPoint2> taperLoopPolygon(const std::vector<SketchEntity>& pieces);

// The region's loops at level h for the taper angle (radians). When the
// offset there is not a valid profile, bisects the depth on that side and
// throws "extrusion_taper_collapsed: a <angle> degree taper collapses the
// profile, ... before the forward|reverse end at <|h|> mm; it holds to about
// <depth> mm on that side. Reduce the taper or the depth." Refusals that are
// not about the offset shape (an exhausted intersection budget, a value-type
// failure) pass through unchanged, from the first try or from the bisection.
[[nodiscard]] std::vector<std::vector<SketchEntity>> taperLevelLoops(const std::vector<TaperLoop>& loops, double level,
                                                                     double angle, double linearTolerance);

// Whether an offset refusal says the offset profile has collapsed, inverted
// or run into itself, which is what the taper's diagnosis explains.
[[nodiscard]] bool isTaperCollapseRefusal(const std::string& text);

}  // namespace morvi::document
