#pragma once

// The text a failed Boolean of a feature is reported with.

#include <cstddef>
#include <string>

namespace morvi::topology {
struct SolidUnionResult;
}

namespace morvi::document {

class DocumentState;

// The result's message, followed by the faces the failure concerns named by
// their document identities ("new" for a face of the feature's own tool),
// when it names any.
[[nodiscard]] std::string booleanFailureText(const DocumentState& state, const topology::SolidUnionResult& result,
                                             std::size_t featureIndex);

}  // namespace morvi::document
