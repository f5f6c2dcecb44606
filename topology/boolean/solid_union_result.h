#pragma once

// The Boolean result that the seam passes receive and return, with the
// bookkeeping that keeps its construction sources in step with the faces,
// edges and vertices a pass replaces.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "topology/copy/native_body_copy.h"
#include "topology/seams/seam_placement.h"
#include "topology/seams/seam_removal.h"
#include "topology/boolean/union_status_codes.h"

namespace morvi::topology {

class Brep;

// The five budgets of a Boolean evaluation; the seam passes only hand them on.
struct SolidUnionLimits {
    std::array<std::uint64_t, 5> budgets{32, 256, 256, 20000, 4000000};
};

struct SolidUnionResult {
    std::shared_ptr<const Brep> brep;
    std::string code;
    std::string message;
    bool definitive = false;
    // One record per face, edge and vertex of `brep` naming the operand
    // entities it was made from; empty when the engine keeps none.
    std::vector<NativeEntityCopy> constructionSources;
    std::vector<NativeFaceCopy> faceOrigins;
    std::vector<FaceMerge> faceMerges;

    // Gives every replacing entity the union of its sources' construction
    // sources and rebuilds the records for every face, edge and vertex of
    // `newBrep`. Does not set `brep`. Throws std::invalid_argument "Boolean
    // topology replacement has no source", "Invalid Boolean topology
    // replacement", "Duplicate Boolean topology source" and "Boolean output
    // has no construction source".
    void replaceTopologySources(const Brep& newBrep, std::span<const TopologyReplacement> replacements);
};

// {no B-rep, "union_cancelled", "Solid Boolean cancelled", not definitive,
// no records}.
[[nodiscard]] SolidUnionResult cancelledSolidUnion();

// A pass may work on the result: it has a B-rep and is not definitive.
[[nodiscard]] bool solidUnionCanGoOn(const SolidUnionResult& result) noexcept;

}  // namespace morvi::topology
