#pragma once

// Which split face regions a union, subtraction or intersection keeps: each
// region's witness is certified inside its face's trims, lifted to 3-D and
// classified against every other operand. Never throws.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_ids.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;

struct NativeBooleanFaceRegion {
    // Non-zero and unique within one call.
    std::uint64_t key = 0;
    // One of the operands' identities.
    IdentityWords operand;
    std::shared_ptr<const Brep> brep;
    FaceId face;
    geometry::ParameterPoint2 witness{0.0, 0.0};
    // Parameter-space tolerance of the face's trims.
    double tolerance = 0.0;
};

struct SelectedFaceRegion {
    std::uint64_t key = 0;
    // The face enters the result with its sense inverted (subtraction tools).
    bool reversed = false;
};

struct BooleanFaceSelection {
    // Ascending key order; empty on failure.
    std::vector<SelectedFaceRegion> regions;
    std::string code;
    std::string message;

    // The regions were selected ("boolean_faces_selected").
    [[nodiscard]] bool ready() const { return code == "boolean_faces_selected"; }
};

using PreparedSolidMap = std::map<IdentityWords, PreparedNativeSolid>;

// `prepared` (may be null) is only read, so concurrent calls may share it.
[[nodiscard]] BooleanFaceSelection selectNativeBooleanFaceRegions(
    SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
    std::span<const NativeBooleanFaceRegion> regions, BrepValidationPolicy policy, SolidClassificationLimits limits,
    std::function<bool()> cancel, const PreparedSolidMap* prepared);

}  // namespace morvi::topology
