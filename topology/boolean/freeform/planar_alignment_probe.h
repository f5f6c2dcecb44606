#pragma once

// Whether two nearly coplanar planar faces of one B-rep touch: the question
// the contact-plane alignment of the merged body asks before it moves a
// plane. Their boundaries are sampled (straight edges exactly, curved ones at
// 64 chords per edge), projected into the first face's plane and tested for
// segments within the linear tolerance of each other.
//
// This answers the alignment's question until the planar contact graph of
// two coplanar faces is available to it; it reports the same three facts the
// alignment reads from that graph.

#include <functional>
#include <string>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
struct BrepValidationPolicy;
}  // namespace morvi::topology

namespace morvi::topology::freeform_detail {

struct PlanarAlignmentContact {
    // Set when `cancel` said stop; nothing else is then meaningful.
    bool stopped = false;
    // The two faces are planar and their boundaries come within the tolerance.
    bool touching = false;
    // The two planes are not exactly one plane.
    bool offsetPlane = false;
};

// `cancel` is asked once per edge pair.
[[nodiscard]] PlanarAlignmentContact probePlanarAlignmentContact(const Brep& brep, const FaceId& first,
                                                                 const FaceId& second, const BrepValidationPolicy& policy,
                                                                 const std::function<bool()>& cancel);

}  // namespace morvi::topology::freeform_detail
