#include "document/parameters/document_variables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "document/parameters/argument_refusal.h"
#include "document/parameters/expression_names.h"

namespace morvi::document {

namespace {

// For each parameter, whether an earlier one has the same lowered name: an
// open-addressing table of first occurrences, with no allocation per name
// beyond the lowered copies.
std::vector<bool> repeatedNames(const std::vector<DocumentVariable>& variables) {
    std::vector<std::string> lowered;
    lowered.reserve(variables.size());
    for (const DocumentVariable& variable : variables) lowered.push_back(asciiLower(variable.name));
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * variables.size()));
    std::vector<std::int32_t> slots(capacity, -1);
    std::vector<bool> repeated(variables.size(), false);
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        std::size_t slot = hash(lowered[i]) & (capacity - 1);
        for (; slots[slot] >= 0; slot = (slot + 1) & (capacity - 1)) {
            if (lowered[static_cast<std::size_t>(slots[slot])] == lowered[i]) {
                repeated[i] = true;
                break;
            }
        }
        if (!repeated[i]) slots[slot] = static_cast<std::int32_t>(i);
    }
    return repeated;
}

}  // namespace

void validateDocumentVariables(const std::vector<DocumentVariable>& variables) {
    if (variables.size() > kParameterLimit) refuseArgument("parameter_limit: a model holds at most 512 parameters");
    const std::vector<bool> repeated = repeatedNames(variables);
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const DocumentVariable& variable = variables[i];
        const std::string& name = variable.name;
        if (!isValidExpressionName(name))
            refuseArgument("parameter_name_invalid: '" + name +
                           "' is not a name: start with a letter or underscore, then letters, digits and underscores");
        if (name == "t" || name == "T")
            refuseArgument("parameter_name_reserved: t is the curve variable and cannot name a parameter");
        if (isReservedExpressionName(name))
            refuseArgument("parameter_name_reserved: '" + name + "' is a constant, function or unit");
        if (repeated[i]) refuseArgument("parameter_exists: " + name + " is defined twice");
        if (variable.expression.empty() || variable.expression.size() > kParameterExpressionLimit)
            refuseArgument("parameter_invalid: " + name + " needs an expression of 1 to 512 bytes");
        if (variable.comment.size() > kParameterCommentLimit)
            refuseArgument("parameter_comment_too_long: " + name + "'s comment is longer than 240 bytes");
    }
}

std::optional<std::size_t> findVariableIndex(const std::vector<DocumentVariable>& variables, std::string_view name) {
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (equalsIgnoringAsciiCase(variables[i].name, name)) return i;
    }
    return std::nullopt;
}

std::vector<DocumentVariable> mergeNewVariables(std::vector<DocumentVariable> variables,
                                                const std::vector<DocumentVariable>& added) {
    for (const DocumentVariable& variable : added) {
        const std::optional<std::size_t> existing = findVariableIndex(variables, variable.name);
        if (!existing) {
            variables.push_back(variable);
        } else if (variables[*existing].expression != variable.expression) {
            refuseArgument("parameter_exists: " + variable.name + " already exists");
        }
    }
    return variables;
}

}  // namespace morvi::document
