#pragma once

// For one tool of the rim pocket: whether the walls around its cap's holes
// continue the target's hole walls straight down to one common floor depth,
// and how the target walls are then cut by editing topology alone: shortened
// to the floor (wall case), or, for a blind hole ending exactly at the floor,
// removed with the tool walls so the old bottom and the tool's floor merge.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/boolean/planar_contact/hole_matching.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
struct Face;
struct Shell;
enum class FaceBoundRole : std::uint32_t;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// The rim edge uses of one target wall face, and the floor edge uses of the
// tool walls that continue it.
struct RimWallChain {
    std::vector<EdgeUseId> wallUses;
    std::vector<EdgeUseId> floorUses;
};

// A target wall edge meeting the rim, to be shortened: its rim vertex gives
// way to the foot of the tool's vertical wall edge, whose curve it takes over.
struct WallEdgeRebinding {
    EdgeId edge;
    VertexId oldVertex;
    VertexId newVertex;
    EdgeId referenceEdge;
};

// What the rim pocket records for one tool.
struct RimPocketCandidate {
    std::uint64_t toolBody = 0;
    FaceId targetFace;
    FaceId toolFace;
    std::vector<HoleMatch> holeMatches;
    std::set<FaceId> toolWallFaces;
    std::set<FaceId> targetWallFaces;
    // One per target wall face, in ascending face id order.
    std::vector<RimWallChain> wallChains;
    std::vector<WallEdgeRebinding> rebindings;
    // Depth of the tool's rim floor below the contact plane; 0 until set.
    double depth = 0.0;
    // The merge case only.
    std::optional<FaceId> targetFloorFace;
    std::optional<FaceId> toolFloorFace;
};

// Fills the candidate's walls, chains, rebindings, depth and (merge case)
// floor faces; false when the pair cannot be cut as a rim pocket. `normal` is
// the target face's outward unit normal, `planeOrigin` its plane's origin.
[[nodiscard]] bool collectRimWalls(Bounds& bounds, const Brep& placed, const Shell& targetShell, const Shell& toolShell,
                                   const Face& targetFace, const Face& toolFace, const geometry::Vector3& normal,
                                   const geometry::Point3& planeOrigin, RimPocketCandidate& candidate);

// Two faces lie on the same plane facing the same way, or on the same
// cylinder with the same sense.
[[nodiscard]] bool shareOrientedSupport(const Brep& brep, const Face& a, bool senseA, const Face& b, bool senseB,
                                        double tolerance);

// The edges of the loops of the face's bounds of the given role.
[[nodiscard]] std::set<EdgeId> boundEdgesOfRole(const Brep& brep, const Face& face, FaceBoundRole role);

}  // namespace morvi::topology::planar_contact_detail
