#pragma once

// The cut of one Hole feature: a hole of the same type, size and extent at
// every placement point, all subtracted from one solid target in a single
// Boolean. Each point is first probed for material, so that a hole that
// would cut nothing names its point. The whole cut runs at geometry
// revision 20, whatever revision the caller's thread is at.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_ids.h"

namespace morvi::document {
struct HoleCallout;
}

namespace morvi::topology {

struct HolePointIndex {
    std::uint64_t index = 0;  // 0-based
    bool set = false;
};

// Success: empty code and message, `result` the subtraction's. Failure: a
// non-empty code, `result` empty.
struct HoleCutResult {
    SolidUnionResult result;
    std::string code;
    std::string message;
    HolePointIndex failedPoint;
};

// The identity of the tool operand of placement point `index` (0-based).
[[nodiscard]] IdentityWords holeToolOperandId(std::uint64_t resultNamespace, std::uint64_t index) noexcept;

// `axis` points out of the material at the placement points; the holes are
// drilled against it. Tool i takes its identities from `toolNamespaces[i]`
// when there is one, else from resultNamespace + i + 1. Never throws for
// bad input: every refusal is a code and a sentence.
void cutHoles(HoleCutResult& out, const SolidUnionOperand& target, const std::vector<geometry::Point3>& points,
              const geometry::Vector3& axis, const document::HoleCallout& hole,
              const geometry::GeometryTolerance& tolerance, std::uint64_t resultNamespace,
              const std::function<bool()>& cancel, std::span<const std::uint64_t> toolNamespaces = {});

}  // namespace morvi::topology
