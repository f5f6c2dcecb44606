#include "document/parameters/document_variables.h"

#include <set>
#include <stdexcept>
#include <string>

#include "document/parameters/expression_names.h"

namespace morvi::document {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace

void validateDocumentVariables(const std::vector<DocumentVariable>& variables) {
    if (variables.size() > kParameterLimit) refuse("parameter_limit: a model holds at most 512 parameters");
    std::set<std::string> seen;
    for (const DocumentVariable& variable : variables) {
        const std::string& name = variable.name;
        if (!isValidExpressionName(name))
            refuse("parameter_name_invalid: '" + name +
                   "' is not a name: start with a letter or underscore, then letters, digits and underscores");
        const std::string lowered = asciiLower(name);
        if (lowered == "t") refuse("parameter_name_reserved: t is the curve variable and cannot name a parameter");
        if (isReservedExpressionName(lowered))
            refuse("parameter_name_reserved: '" + name + "' is a constant, function or unit");
        if (!seen.insert(lowered).second) refuse("parameter_exists: " + name + " is defined twice");
        if (variable.expression.empty() || variable.expression.size() > kParameterExpressionLimit)
            refuse("parameter_invalid: " + name + " needs an expression of 1 to 512 bytes");
        if (variable.comment.size() > kParameterCommentLimit)
            refuse("parameter_comment_too_long: " + name + "'s comment is longer than 240 bytes");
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
            refuse("parameter_exists: " + variable.name + " already exists");
        }
    }
    return variables;
}

}  // namespace morvi::document
