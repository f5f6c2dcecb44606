#include "document/parameters/parameter_evaluation.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "document/parameters/document_variables.h"
#include "document/parameters/expression_names.h"

namespace morvi::document {

namespace {

[[noreturn]] void throwVariableFailure(std::string_view name, const std::string& message) {
    const char* code = message.starts_with("Unknown name")         ? "parameter_unknown"
                       : message.starts_with("The result must be") ? "parameter_kind_unsupported"
                                                                   : "parameter_invalid";
    throw std::invalid_argument(std::string(code) + ": " + std::string(name) + ": " + message);
}

// The working state of one evaluation of a parameter list.
class VariableEvaluation {
public:
    VariableEvaluation(const std::vector<DocumentVariable>& variables, std::vector<std::size_t>* order)
        : variables_(variables),
          marks_(variables.size(), 0),
          results_(variables.size()),
          finished_(variables.size()),
          order_(order) {
        index_.reserve(variables.size());
        for (std::size_t i = 0; i < variables.size(); ++i) index_.emplace(asciiLower(variables[i].name), i);
    }

    std::vector<EvaluatedVariable> run() {
        for (std::size_t i = 0; i < variables_.size(); ++i) visit(i);
        return std::move(results_);
    }

private:
    void visit(std::size_t i) {
        if (marks_[i] == 2) return;
        if (marks_[i] == 1) throwCycle(i);
        marks_[i] = 1;
        path_.push_back(i);
        const DocumentVariable& variable = variables_[i];
        bool usesT = expressionUsesCurveParameter(variable.expression);
        std::vector<std::size_t> used;
        for (const std::string& name : expressionNames(variable.expression)) {
            const auto found = index_.find(name);
            if (found == index_.end()) continue;  // left to the evaluator
            visit(found->second);
            usesT = usesT || results_[found->second].usesCurveParameter;
            used.push_back(found->second);
        }
        path_.pop_back();

        // The context holds every evaluated parameter without t (and with t
        // when this one uses t). Names are unique, so evaluating against just
        // the finished parameters this text names resolves every name exactly
        // as the whole list would, without scanning the whole list per name.
        std::vector<ExpressionVariable> names;
        names.reserve(used.size());
        for (const std::size_t j : used) {
            if (usesT || !results_[j].usesCurveParameter) names.push_back(finished_[j]);
        }
        ExpressionContext context;
        context.maxLength = 512;
        if (usesT) {
            context.curveParameterAllowed = true;
            context.curveParameter = 1.0;
            context.lenient = true;
        }
        const ExpressionResult result = evaluateExpression(variable.expression, context, names);
        if (!result.ok) throwVariableFailure(variable.name, result.error);
        results_[i] = {usesT ? 0.0 : result.value, result.kind, usesT};
        finished_[i] = {variable.name, usesT ? 1.0 : result.value, result.kind};
        marks_[i] = 2;
        if (order_) order_->push_back(i);
    }

    [[noreturn]] void throwCycle(std::size_t i) const {
        std::string message = "parameter_cycle: ";
        for (auto at = std::find(path_.begin(), path_.end(), i); at != path_.end(); ++at)
            message += variables_[*at].name + " -> ";
        message += variables_[i].name;
        throw std::invalid_argument(message);
    }

    const std::vector<DocumentVariable>& variables_;
    std::unordered_map<std::string, std::size_t> index_;  // lowered name: index (names are unique)
    std::vector<std::uint8_t> marks_;                     // 0 not visited, 1 on the path, 2 done
    std::vector<std::size_t> path_;
    std::vector<EvaluatedVariable> results_;
    std::vector<ExpressionVariable> finished_;  // those without t, in the order they finished
    std::vector<std::size_t>* order_;
};

}  // namespace

std::vector<EvaluatedVariable> evaluateDocumentVariables(const std::vector<DocumentVariable>& variables,
                                                         std::vector<std::size_t>* order) {
    validateDocumentVariables(variables);
    return VariableEvaluation(variables, order).run();
}

std::vector<EvaluatedVariable> evaluateDocumentVariables(const std::vector<DocumentVariable>& variables) {
    return evaluateDocumentVariables(variables, nullptr);
}

std::vector<ExpressionVariable> variableValues(const std::vector<DocumentVariable>& variables) {
    const std::vector<EvaluatedVariable> results = evaluateDocumentVariables(variables);
    std::vector<ExpressionVariable> values;
    values.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (!results[i].usesCurveParameter) values.push_back({variables[i].name, results[i].value, results[i].kind});
    }
    return values;
}

std::vector<ExpressionVariable> trialVariableValues(const std::vector<DocumentVariable>& variables) {
    const std::vector<EvaluatedVariable> results = evaluateDocumentVariables(variables);
    std::vector<ExpressionVariable> values;
    values.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const double value = results[i].usesCurveParameter ? 1.0 : results[i].value;
        values.push_back({variables[i].name, value, results[i].kind});
    }
    return values;
}

std::string curveVariableMessage(const std::vector<DocumentVariable>& variables, std::string_view message) {
    if (!message.starts_with(kUnknownNamePrefix) || message.size() <= kUnknownNamePrefix.size())
        return std::string(message);
    const std::string_view name =
        message.substr(kUnknownNamePrefix.size(), message.size() - 1 - kUnknownNamePrefix.size());
    const std::optional<std::size_t> index = findVariableIndex(variables, name);
    if (!index) return std::string(message);
    return "parameter_needs_curve_variable: " + variables[*index].name +
           " is a function of t and can be used only in a curve's equations";
}

std::string normalizeParameterExpression(const std::vector<DocumentVariable>& variables, std::string_view name,
                                         std::string_view typed, geometry::LengthUnit lengthUnit) {
    const std::string edited = asciiLower(name);
    const auto othersOf = [&](std::vector<ExpressionVariable> values) {
        std::erase_if(values, [&](const ExpressionVariable& v) { return asciiLower(v.name) == edited; });
        return values;
    };
    const std::vector<ExpressionVariable> values = othersOf(variableValues(variables));
    const std::string text(trimSpaces(typed));
    ExpressionContext context;
    context.lengthUnit = lengthUnit;
    context.bareNumbersUseLengthUnit = true;
    context.maxLength = 512;
    ExpressionResult result = evaluateExpression(text, context, values);

    const std::vector<EvaluatedVariable> evaluated = evaluateDocumentVariables(variables);
    const std::vector<std::string> names = expressionNames(text);
    bool usesT = expressionUsesCurveParameter(text);
    for (const std::string& used : names) {
        const std::optional<std::size_t> index = findVariableIndex(variables, used);
        if (index && evaluated[*index].usesCurveParameter) usesT = true;
    }
    if (result.ok) return result.normalizedText;
    if (usesT) {
        const std::vector<ExpressionVariable> trial = othersOf(trialVariableValues(variables));
        context.curveParameterAllowed = true;
        context.curveParameter = 1.0;
        context.lenient = true;
        result = evaluateExpression(text, context, trial);
        if (result.ok) return result.normalizedText;
    }
    if (std::find(names.begin(), names.end(), edited) != names.end())
        throw std::invalid_argument("parameter_cycle: " + std::string(name) + " -> " + std::string(name));
    throwVariableFailure(name, result.error);
}

}  // namespace morvi::document
