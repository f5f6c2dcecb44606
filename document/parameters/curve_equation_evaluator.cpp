#include "document/parameters/curve_equation_evaluator.h"

#include <algorithm>
#include <stdexcept>

#include "document/parameters/document_variables.h"
#include "document/parameters/expression_names.h"
#include "document/parameters/parameter_evaluation.h"
#include "document/parameters/quantity_format.h"

namespace morvi::document {

CurveEquationEvaluator::CurveEquationEvaluator(const std::vector<DocumentVariable>& variables,
                                               std::vector<std::string> formulaTexts,
                                               std::vector<QuantityKind> formulaKinds)
    : formulas(std::move(formulaTexts)), kinds(std::move(formulaKinds)) {
    if (formulas.size() != kinds.size()) throw std::invalid_argument("Each formula needs its kind");
    context.maxLength = 512;
    std::vector<std::size_t> order;
    const std::vector<EvaluatedVariable> evaluated = evaluateDocumentVariables(variables, &order);

    std::vector<bool> needed(variables.size(), false);
    std::vector<std::size_t> pending;
    const auto markNamesOf = [&](const std::string& text) {
        for (const std::string& name : expressionNames(text)) {
            const std::optional<std::size_t> index = findVariableIndex(variables, name);
            if (!index || needed[*index]) continue;
            needed[*index] = true;
            pending.push_back(*index);
        }
    };
    for (const std::string& formula : formulas) markNamesOf(formula);
    // A parameter with a value needs nothing more; one of t needs what it names.
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        if (evaluated[index].usesCurveParameter) markNamesOf(variables[index].expression);
    }

    for (const std::size_t index : order) {
        if (needed[index] && !evaluated[index].usesCurveParameter)
            context.variables.push_back({variables[index].name, evaluated[index].value, evaluated[index].kind});
    }
    for (const std::size_t index : order) {
        if (!needed[index] || !evaluated[index].usesCurveParameter) continue;
        curveVariables.push_back({context.variables.size(), variables[index].expression});
        context.variables.push_back({variables[index].name, 0.0, evaluated[index].kind});
    }
    for (std::size_t index = 0; index < variables.size(); ++index) {
        if (!needed[index]) continue;
        const std::string name = asciiLower(variables[index].name);
        inputSignature.push_back(
            evaluated[index].usesCurveParameter
                ? name + ":" + variables[index].expression
                : name + "=" +
                      formatQuantity(evaluated[index].value, QuantityKind::number, geometry::LengthUnit::millimetres));
    }
    std::sort(inputSignature.begin(), inputSignature.end());
}

void CurveEquationEvaluator::evaluate(double t, std::vector<double>& output) {
    context.curveParameterAllowed = true;
    context.curveParameter = t;
    context.expectedKind.reset();
    for (const CurveVariable& variable : curveVariables) {
        const ExpressionResult result = evaluateExpression(variable.expression, context);
        ExpressionVariable& slot = context.variables[variable.position];
        if (!result.ok) throw std::invalid_argument(slot.name + ": " + result.error);
        slot.value = result.value;
        slot.kind = result.kind;
    }
    output.resize(formulas.size());
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        context.expectedKind = kinds[i];
        const ExpressionResult result = evaluateExpression(formulas[i], context);
        if (!result.ok) throw std::invalid_argument(result.error);
        output[i] = result.value;
    }
}

}  // namespace morvi::document
