#pragma once

// One piece of a tapered profile loop in the sketch plane, in the kernel's
// own terms: a line from its start to its end, or an arc about a centre from
// a start angle through a signed sweep (positive counter-clockwise). The
// offset loops of every level keep the base loop's pieces in order and count,
// so piece c of any level is the offset of piece c of the base.

#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::topology {

struct TaperPiece {
    bool isArc = false;
    geometry::ParameterPoint2 start{0.0, 0.0};   // lines
    geometry::ParameterPoint2 end{0.0, 0.0};     // lines
    geometry::ParameterPoint2 centre{0.0, 0.0};  // arcs
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;

    // The point where the piece begins: a line's start, an arc's point at its
    // start angle.
    [[nodiscard]] geometry::ParameterPoint2 startPoint() const;
};

// A loop of a tapered region: its pieces in loop order, outer loops
// counter-clockwise and holes clockwise; `fullCircle` marks a loop that is
// one whole-turn arc.
struct TaperPieceLoop {
    std::vector<TaperPiece> pieces;
    bool fullCircle = false;
};

// The loop offset by a signed distance (positive moves outer loops inward and
// grows holes), pieces in the base loop's order; refusals are
// std::invalid_argument. The document layer, which owns sketch curve
// offsetting, supplies it.
using TaperLoopOffset = std::vector<TaperPiece> (*)(const TaperPieceLoop& base, double distance,
                                                    double linearTolerance);

}  // namespace morvi::topology
