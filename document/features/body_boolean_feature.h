#pragma once

#include <cstdint>
#include <vector>

#include "document/features/body_feature.h"

namespace morvi::document {

struct BodyBooleanParameters {
    std::uint32_t operation = 0;  // 0 add, 1 subtract, 2 intersect
    BodyId base;
    std::vector<BodyId> tools;

    // The distinct inputs, sorted by identity, with a Subtract's base moved to
    // the front. Throws "boolean_operation_invalid", "boolean_inputs_required:
    // select a base and between one and 31 tool bodies" or
    // "boolean_inputs_invalid: each selected body must be distinct".
    [[nodiscard]] std::vector<BodyId> sortedInputs() const;

    friend bool operator==(const BodyBooleanParameters&, const BodyBooleanParameters&) = default;
};

// Stored body Booleans hold this form: the base is the first of the sorted
// inputs (the smallest identity, a Subtract's own base) and the tools the
// rest in order. Throws as sortedInputs.
[[nodiscard]] BodyBooleanParameters canonicalBooleanParameters(BodyBooleanParameters parameters);

// Alternative 5.
struct BodyBooleanFeature : BodyFeature {
    BodyBooleanParameters parameters;

    friend bool operator==(const BodyBooleanFeature&, const BodyBooleanFeature&);
};

}  // namespace morvi::document
