#pragma once

// The edits of the merged operand body before its trims are resolved, made
// in a working copy of its tables in this order: planes of later operands
// that lie on a first-operand plane within the tolerance and touch its face
// are moved exactly onto it; straight edge curves take their p-curves'
// domain when it differs by at most 1/128 of the tolerance; and every
// cylinder gets room beyond its recorded domain.

#include <span>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {
struct BrepStorage;
struct NativeFaceCopy;
}  // namespace morvi::topology

namespace morvi::topology::freeform_detail {

class Engine;

// Aligns against the engine's `brep`; a later operand is every operand but
// `firstOperand`. Throws Failure ("planar_contact_support_ambiguous") when a
// face touches two first-operand planes that differ by more than the
// tolerance / 128, ("planar_contact_support_invalid") when the aligned body
// fails validation, and the stop failures. Returns whether `work` changed.
bool alignContactPlanes(Engine& engine, BrepStorage& work, std::span<const NativeFaceCopy> faceList,
                        const IdentityWords& firstOperand);

void snapLineDomains(BrepStorage& work, double tolerance);

// An eighth of the angular span on each side, no more than a quarter of
// what is missing to a full turn; an eighth of the height, at least 0.125.
void widenCylinderDomains(BrepStorage& work);

}  // namespace morvi::topology::freeform_detail
