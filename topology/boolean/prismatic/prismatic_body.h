#pragma once

// An operand of the prismatic Boolean as a prism: its planar caps with their
// depths along the common axis and their boundaries as section arcs.

#include <vector>

#include "topology/boolean/prismatic/section_arc.h"

namespace morvi::topology::prismatic {

struct PrismaticCap {
    double depth = 0.0;
    FaceId face;
    // The cap face's whole boundary, all its bounds.
    std::vector<Arc> arcs;
};

// A point at depth z lies inside the body when bottom < z < top and an odd
// number of its caps below z contain it: a body may step its section at
// caps between its bottom and top.
struct PrismaticBody {
    double bottom = 0.0;
    double top = 0.0;
    // The arcs of all caps, cap by cap from the lowest.
    std::vector<Arc> section;
    // Ascending depth.
    std::vector<PrismaticCap> caps;
};

}  // namespace morvi::topology::prismatic
