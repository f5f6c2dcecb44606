#pragma once

// The exact prismatic Boolean: union, subtraction and intersection of solids
// that are all prisms along one common direction (planar caps across it,
// sides of planes, parallel cylinders and spline extrusions along it, at
// least one side curved), done exactly on their cross-sections without any
// surface intersection. Operands it cannot take are refused with
// "union_surface_unsupported" or "union_trim_unsupported", which send the
// Boolean on to the other engines; every other failure code is its own.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// For `subtract` the first operand is the body that is cut. Never throws.
[[nodiscard]] SolidUnionResult prismaticBoolean(SolidBooleanOperation operation,
                                                std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                                BrepValidationPolicy policy, SolidUnionLimits limits,
                                                std::function<bool()> cancel);

// Whether the engine can take the operands, without building anything.
[[nodiscard]] bool admitsPrismaticBoolean(std::span<const SolidUnionOperand> operands);

}  // namespace morvi::topology
