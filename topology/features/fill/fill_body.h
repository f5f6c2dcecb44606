#pragma once

// A Fill's result: sheet bodies of one face each, built and validated under
// the kernel rules the Fill was introduced with (geometry revision 10, every
// later switch off), whatever the document's revision.

#include <cstdint>
#include <memory>
#include "topology/brep/brep_ids.h"
#include <vector>

#include "topology/features/spline_record.h"

namespace morvi::geometry {
struct GeometryTolerance;
}  // namespace morvi::geometry

namespace morvi::topology {

class Brep;
class BrepBuilder;
struct BrepValidationPolicy;

// The revision a Fill builds and validates under.
inline constexpr std::uint32_t fillGeometryRevision = 10;

// A builder with the Fill's policy (the tolerances as given, nothing else)
// and whole-body limits.
[[nodiscard]] BrepBuilder fillBodyBuilder(const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace);

// One sheet body around `face` (shell, then body).
void addFillSheet(BrepBuilder& builder, FaceId face);

// Builds; a refused result throws "fill_brep_invalid: " with the build's
// first message, or "the filled surface is not valid".
[[nodiscard]] std::shared_ptr<const Brep> buildFillResult(BrepBuilder& builder);

// One loop filled: one face, one shell, one sheet body. Throws the failures
// of addFillFace and buildFillResult.
[[nodiscard]] std::shared_ptr<const Brep> buildFillBody(const std::vector<SplineRecord>& loop,
                                                        const geometry::GeometryTolerance& tolerance,
                                                        std::uint64_t idNamespace);

}  // namespace morvi::topology
