#pragma once

// The tool sheet of Trim Surface and Split Body when the feature names no tool
// body: a rectangle on a datum plane covering the source with a margin, or
// the one chain of a 2-D sketch extruded both ways through the source.

#include <cstdint>

#include "geometry/primitives/parameter_domain.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::geometry {
struct GeometryTolerance;
}  // namespace morvi::geometry

namespace morvi::document {
class DocumentState;
struct BodyOperationParameters;
}  // namespace morvi::document

namespace morvi::topology {

// The value word that marks the tool among the operands of a cut.
inline constexpr std::uint64_t surfaceToolOperandValue = (std::uint64_t{1} << 47) - 1;

// How far the tool reaches past the source's extent [lo, hi] on each side.
[[nodiscard]] double surfaceToolMargin(const geometry::ParameterDomain& extent) noexcept;

// `toolPlane` wins over `toolSketch`; only the first `featurePosition`
// features are seen. Throws std::invalid_argument "surface_tool_missing: ..."
// or "surface_tool_invalid: ..."; failures of the extent bound and of the
// extrusion pass through.
[[nodiscard]] SolidUnionOperand buildSurfaceTool(const document::DocumentState& state,
                                                 const document::BodyOperationParameters& parameters,
                                                 const SolidUnionOperand& source, std::uint64_t featurePosition,
                                                 std::uint64_t idNamespace,
                                                 const geometry::GeometryTolerance& tolerance);

}  // namespace morvi::topology
