#pragma once

// Loop surgery the rim engines share: cutting a run of consecutive edge uses
// out of a wall loop and threading another chain of edge uses in its place,
// with the chain's orientations set to continue the loop; and three small
// checks: the other use of an edge in a shell, the separation of the tools'
// boxes, and the edges of a list of uses.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
struct BrepStorage;
struct Shell;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// Replaces the run `wallUses` of the storage loop holding wallUses[0] by the
// uses of `chainUses`, threaded from the run's start point moved by
// `translation`. Reads positions and use orientations from `placed`; writes
// only the loop list and the chain uses' orientations. Throws
// std::invalid_argument "Rim wall use is missing", "Rim wall uses are not in
// one loop", "Rim wall uses are not consecutive", "Rim edges do not form one
// chain" and "Geometry coordinates must be finite".
void spliceRimChain(BrepStorage& storage, const Brep& placed, const std::vector<EdgeUseId>& wallUses,
                    const std::vector<EdgeUseId>& chainUses, double tolerance, const geometry::Vector3& translation);

// The first use in [first, last) whose edge's start vertex, or else end
// vertex, lies within `tolerance` of `point`; `last` when none does.
[[nodiscard]] std::vector<EdgeUseId>::const_iterator findUseTouchingPoint(std::vector<EdgeUseId>::const_iterator first,
                                                                          std::vector<EdgeUseId>::const_iterator last,
                                                                          const Brep& placed, double tolerance,
                                                                          const geometry::Point3& point);

// The first use of `edge` in the shell outside face `excluded`, scanning
// faces, bounds and loops in order; its face goes to `face` when given.
[[nodiscard]] std::optional<EdgeUseId> otherUseOfEdge(const Brep& placed, const Shell& shell, const FaceId& excluded,
                                                      const EdgeId& edge, FaceId* face = nullptr);

// The tools' axis-aligned boxes are pairwise apart by more than the contact
// tolerance on some axis.
[[nodiscard]] bool toolBoxesSeparated(Bounds& bounds, const Brep& placed, const std::vector<std::uint64_t>& toolBodies);

[[nodiscard]] std::vector<EdgeId> edgeIdsOfUses(const Brep& placed, const std::vector<EdgeUseId>& uses);

}  // namespace morvi::topology::planar_contact_detail
