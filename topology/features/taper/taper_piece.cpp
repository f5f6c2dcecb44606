#include "topology/features/taper/taper_piece.h"

#include <cmath>

namespace morvi::topology {

geometry::ParameterPoint2 TaperPiece::startPoint() const {
    if (!isArc) return start;
    return geometry::ParameterPoint2(centre.u + radius * std::cos(startAngle),
                                     centre.v + radius * std::sin(startAngle));
}

}  // namespace morvi::topology
