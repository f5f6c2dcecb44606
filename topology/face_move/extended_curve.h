#pragma once

#include "topology/face_move/reach.h"

namespace morvi::geometry {
class AnalyticCurve;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::topology::face_move {

// The curve placed by `placement` and continued past its ends: lines by a
// million units, circles and ellipses by half a turn, open splines by half
// their own range; closed and periodic splines (and splines that cannot be
// continued) stay on their own range.
[[nodiscard]] Reach extendedCurve(const geometry::AnalyticCurve& curve, const geometry::Transform3& placement);

}  // namespace morvi::topology::face_move
