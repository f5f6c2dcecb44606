#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct Loop;
struct NativeSeamRejoin;

// One loop after its seam pieces were replaced by uses of the rejoined edge:
// the loop's new use list and, per junction of the seam, the extra loop made
// of the hole edges met on both sides of it.
struct RejoinedLoop {
    std::vector<EdgeUseId> mainList;
    std::vector<std::vector<EdgeUseId>> extraLoops;
};

// Applies the first rejoin that has a piece among the loop's edges; nothing
// when none has. `copiedUses` maps source uses to their copies;
// `addSeamUse(rejoinIndex, forward)` creates one use of the rejoined edge.
// Throws std::invalid_argument with the rejoin's failure messages.
[[nodiscard]] std::optional<RejoinedLoop> rejoinSeamOfLoop(
    const Brep& source, const Loop& loop, const std::vector<NativeSeamRejoin>& rejoins,
    const std::map<EdgeUseId, EdgeUseId>& copiedUses,
    const std::function<EdgeUseId(std::size_t rejoinIndex, bool forward)>& addSeamUse);

}  // namespace morvi::topology
