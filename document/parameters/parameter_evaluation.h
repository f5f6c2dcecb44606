#pragma once

// Evaluation of a model's parameters together, dependencies first, with
// cycles reported by the chain of names that closes them. A parameter that
// names the curve variable t (directly or through another parameter) has a
// kind but no value, and only a curve's equations may use it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/document_variable.h"
#include "document/parameters/expression.h"

namespace morvi::document {

struct EvaluatedVariable {
    double value = 0.0;  // 0 for a parameter that uses t
    QuantityKind kind = QuantityKind::number;
    bool usesCurveParameter = false;

    friend bool operator==(const EvaluatedVariable&, const EvaluatedVariable&) = default;
};

// One result per parameter, same index. `order`, when given, receives every
// index once, each after all the parameters it uses. Throws
// std::invalid_argument: the list faults, "parameter_cycle: a -> b -> a",
// or "parameter_unknown", "parameter_kind_unsupported", "parameter_invalid"
// followed by ": ", the parameter's name, ": " and the evaluator's message.
[[nodiscard]] std::vector<EvaluatedVariable> evaluateDocumentVariables(const std::vector<DocumentVariable>& variables,
                                                                       std::vector<std::size_t>* order);
[[nodiscard]] std::vector<EvaluatedVariable> evaluateDocumentVariables(const std::vector<DocumentVariable>& variables);

// The parameters that do not use t, in list order: the names every
// expression outside curve equations is evaluated against.
[[nodiscard]] std::vector<ExpressionVariable> variableValues(const std::vector<DocumentVariable>& variables);

// Every parameter in list order, those that use t with the value 1, for
// checking the kind and syntax of texts that may use t.
[[nodiscard]] std::vector<ExpressionVariable> trialVariableValues(const std::vector<DocumentVariable>& variables);

// Turns the evaluator's unknown-name message about a parameter that uses t
// into "parameter_needs_curve_variable: <name> is a function of t and can be
// used only in a curve's equations"; any other message is returned as it is.
[[nodiscard]] std::string curveVariableMessage(const std::vector<DocumentVariable>& variables,
                                               std::string_view message);

// The normalized text of a parameter's edited expression, checked against
// the other parameters. Throws std::invalid_argument with a coded message.
[[nodiscard]] std::string normalizeParameterExpression(const std::vector<DocumentVariable>& variables,
                                                       std::string_view name, std::string_view typed,
                                                       geometry::LengthUnit lengthUnit);

}  // namespace morvi::document
