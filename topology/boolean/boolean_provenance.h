#pragma once

// Which operand entities every face, edge and vertex of a Boolean result
// was built from.

#include <span>
#include <vector>

#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {

// Every face, edge and vertex of every operand's body under the operand's
// identity, ascending. Throws std::invalid_argument "Duplicate Boolean operand
// identity" when two records coincide.
[[nodiscard]] std::vector<EntitySource> collectOperandSources(std::span<const SolidUnionOperand> operands);

// On a settled result not yet resolved: a face's sources are its
// `faceSources`, an edge's the union of its faces', a vertex's the union of
// its edges'; one record per entity, ascending (faces, edges, vertices). A
// definitive result gets none. Sets `provenanceResolved`; leaves the result
// unchanged when it throws std::invalid_argument "Reconstructed Boolean face
// has no source" or "Reconstructed Boolean boundary has no source".
void resolveResultProvenance(SolidUnionResult& result);

}  // namespace morvi::topology
