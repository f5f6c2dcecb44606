#pragma once

// The sketches both solvers are timed on, described once as plain geometry
// so that each solver builds its own form of the same problem.

#include <cstddef>
#include <vector>

#include "document/sketch/sketch_feature.h"

namespace morvi::bench {

struct Corner {
    double u;
    double v;
};

// One rectangle drawn a little off its sizes: corners counter-clockwise
// from the one that is held, and the sizes it must take.
struct RectangleDraft {
    Corner corners[4];
    double width;
    double height;
};
[[nodiscard]] RectangleDraft rectangleDraft(std::size_t index);

// One line and the arc that continues it tangentially; arcs turn left and
// right by turns. The chain is drawn exactly and then asked for other sizes.
struct ChainPiece {
    Corner lineStart;
    Corner lineEnd;  // the arc's first end
    Corner centre;
    Corner arcEnd;  // the next line's start
    double radius;
    double startAngle;
    double sweep;   // signed: negative turns right
    double length;  // the sizes asked for
    double newRadius;
};
[[nodiscard]] std::vector<ChainPiece> chainDraft(std::size_t pieces);

// One arc of a chain of arcs that turn left and right by turns, each
// starting where the one before ends and tangent to it there. The chain is
// drawn exactly and then asked for other sizes.
struct ArcPiece {
    Corner centre;
    Corner start;
    Corner end;
    double radius;
    double startAngle;
    double sweep;  // signed: negative turns right
    double newRadius;
    double newChord;  // the distance of its ends asked for
};
[[nodiscard]] std::vector<ArcPiece> arcChainDraft(std::size_t arcs);

// A closed chain of N lines drawn near a regular polygon, its corners a
// little off; every side is asked to be as long as the first.
struct PolygonDraft {
    std::vector<Corner> corners;
    double side;
};
[[nodiscard]] PolygonDraft polygonDraft(std::size_t sides);

// N rectangles of four joined lines: horizontal and vertical sides, one held
// corner, a width and a height each.
[[nodiscard]] document::SketchFeature rectanglesOfLines(std::size_t count);
// N rectangles of four corner points: horizontal and vertical neighbours,
// a width and a height each, free to move as a whole.
[[nodiscard]] document::SketchFeature rectanglesOfCorners(std::size_t count);
// A chain of N tangent line-arc pairs from a held, horizontal first line.
[[nodiscard]] document::SketchFeature tangentChain(std::size_t pieces);
// The chain of N arcs: ends made coincident, neighbours tangent, a radius
// and a chord dimension each, the first centre held and its start level with
// it. With `asDrawn` the dimensions ask for the drawn sizes.
[[nodiscard]] document::SketchFeature arcChain(std::size_t arcs, bool asDrawn);
// The polygon: joined corners, each side equal to the one before, the first
// corner held, the first side horizontal and dimensioned.
[[nodiscard]] document::SketchFeature equalSidedPolygon(std::size_t sides);

}  // namespace morvi::bench
