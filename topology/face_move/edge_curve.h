#pragma once

// A rebuilt edge's new curve. Constructions return it in an optional: no
// value means the construction does not apply and the caller tries its next.

#include <functional>

#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class BrepBuilder;
}

namespace morvi::topology::face_move {

struct EdgeCurve {
    std::function<geometry::Point3(double)> point;
    // lower at the edge's start.
    geometry::ParameterDomain domain;
    std::function<CurveId(BrepBuilder&)> build;
    // Where the old edge had no parameter-space curve: a fitted one on the
    // non-planar faces, or on every face, planes included.
    bool fitOnCurvedFaces = false;
    bool fitOnAllFaces = false;
    // Parameterised like the old edge curve, so an old parameter-space line
    // may be kept where it still lies on the moved surface.
    bool keepsOldParameters = false;
};

}  // namespace morvi::topology::face_move
