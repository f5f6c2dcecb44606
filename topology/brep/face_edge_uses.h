#pragma once

// The edge uses of a face in boundary order: its bounds in order, each
// bound's loop edge use by edge use. References that do not resolve are
// left out.

#include <vector>

namespace morvi::topology {

class Brep;
struct Face;
struct EdgeUse;

[[nodiscard]] std::vector<const EdgeUse*> faceEdgeUses(const Brep& brep, const Face& face);

}  // namespace morvi::topology
