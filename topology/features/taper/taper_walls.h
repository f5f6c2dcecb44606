#pragma once

// The side walls of one tapered loop: one per line, and one per part of an
// arc cut into parts of at most a quarter turn (a whole circle stays one
// wall), each with its start at every level of the extrusion.

#include <cstdint>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "topology/features/taper/taper_piece.h"

namespace morvi::topology {

struct TaperWall {
    std::uint64_t pieceIndex = 0;  // in the base loop and in every level loop
    bool isArc = false;
    bool fullCircle = false;
    geometry::ParameterPoint2 centre{0.0, 0.0};  // arcs
    std::int32_t orientation = 1;                // -1 for a clockwise arc
    // Per level, arcs only: this part's start and end angle and the radius.
    std::vector<double> startAngles;
    std::vector<double> endAngles;
    std::vector<double> radii;
    // Per level: where the wall starts; it ends where the next wall starts.
    std::vector<geometry::ParameterPoint2> startPoints;
};

// The walls of the base loop in loop order. `levelLoops` holds the loop's
// pieces at each level. An arc's cuts are even in the base arc; when one of
// them does not lie inside some level's arc by more than the angular
// tolerance, they are spread evenly over the range every level shares.
[[nodiscard]] std::vector<TaperWall> taperWalls(const TaperPieceLoop& base,
                                                const std::vector<std::vector<TaperPiece>>& levelLoops,
                                                double angularTolerance);

}  // namespace morvi::topology
