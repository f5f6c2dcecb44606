#pragma once

#include <cstdint>
#include <memory>

#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;

// One placed operand body: the caller's identity of the operand, the B-rep
// holding it (may be null), the body inside it and its rigid placement.
struct SolidUnionOperand {
    IdentityWords identity;
    std::shared_ptr<const Brep> brep;
    BodyId body;
    geometry::Transform3 placement = geometry::Transform3::identity();
};

}  // namespace morvi::topology
