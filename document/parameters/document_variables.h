#pragma once

// The rules of a model's parameter list and the lookups every other part of
// the system uses. Names match ignoring ASCII case (A to Z only) everywhere;
// the name as typed is stored and shown.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "document/parameters/document_variable.h"

namespace morvi::document {

inline constexpr std::size_t kParameterLimit = 512;
inline constexpr std::size_t kParameterExpressionLimit = 512;  // bytes
inline constexpr std::size_t kParameterCommentLimit = 240;     // bytes

// Throws std::invalid_argument with the first fault: "parameter_limit",
// then per parameter in list order "parameter_name_invalid",
// "parameter_name_reserved" (t, then the other reserved names),
// "parameter_exists" (defined twice), "parameter_invalid" (expression
// length), "parameter_comment_too_long".
void validateDocumentVariables(const std::vector<DocumentVariable>& variables);

// The first parameter whose name equals the given one after lowering A to Z.
[[nodiscard]] std::optional<std::size_t> findVariableIndex(const std::vector<DocumentVariable>& variables,
                                                           std::string_view name);

// Appends the added parameters; one whose name exists must carry the same
// expression byte for byte (then nothing is added), else the call throws
// "parameter_exists: <name> already exists". The same entry typed twice is
// harmless.
[[nodiscard]] std::vector<DocumentVariable> mergeNewVariables(std::vector<DocumentVariable> variables,
                                                              const std::vector<DocumentVariable>& added);

}  // namespace morvi::document
