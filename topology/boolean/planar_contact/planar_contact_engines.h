#pragma once

// The Boolean engines for solids that meet on coplanar planar faces: a tool
// whose planar cap lies flush in a face of the base is pocketed into it, and
// solids whose planar faces meet face to face are united, both without any
// surface intersection; with their rim variants for faces whose holes
// coincide. They fill the planar contact slots of the Boolean's engine table.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Subtracts operand 1 (the tool) from operand 0 (the base) when the tool's
// cap is flush with a base face and its footprint certified inside it;
// hands other cases (and more than two operands) to the rim pocket. Never
// throws; "subtraction_ready" on success. Operands with a repeated identity
// are refused ("union_operand").
[[nodiscard]] SolidUnionResult planarContactPocket(std::span<const SolidUnionOperand> operands,
                                                   std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                   SolidUnionLimits limits, std::function<bool()> cancel);

// Unites two solids whose planar faces meet face to face, in either body
// order. `curvedContact` lets conical, spherical and toroidal faces take part
// and lets the rim union take over. Never throws; "union_ready" on success.
[[nodiscard]] SolidUnionResult planarContactUnion(std::span<const SolidUnionOperand> operands,
                                                  std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                  SolidUnionLimits limits, std::function<bool()> cancel,
                                                  bool curvedContact);

// Whether a union or subtraction is a rim contact that the planar contact
// engines should try first: one operand touches every other through
// coplanar faces whose holes all coincide. Never throws; false for
// intersections.
[[nodiscard]] bool planarContactRimApplies(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                           std::uint64_t idNamespace, BrepValidationPolicy policy,
                                           SolidUnionLimits limits);

}  // namespace morvi::topology
