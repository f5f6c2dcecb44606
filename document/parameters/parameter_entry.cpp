#include "document/parameters/parameter_entry.h"

#include <stdexcept>

#include "document/parameters/document_variables.h"
#include "document/parameters/expression.h"
#include "document/parameters/expression_names.h"
#include "document/parameters/parameter_evaluation.h"

namespace morvi::document {

namespace {

struct EntryFailure {
    std::string message;
};

[[noreturn]] void refuseEntry(std::string message) { throw EntryFailure{std::move(message)}; }

// A typed text split at its first "=" into a proposed name and its
// expression; without "=" the name is empty.
struct SplitEntry {
    bool named = false;
    std::string name;
    std::string expression;
};

SplitEntry splitEntry(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {false, {}, std::string(text)};
    return {true, std::string(trimSpaces(text.substr(0, equals))), std::string(trimSpaces(text.substr(equals + 1)))};
}

void checkNameIsT(const std::string& name) {
    if (asciiLower(name) == "t") refuseEntry("t is the curve variable and cannot name a parameter");
}

void checkNameRule(const std::string& name) {
    if (!isValidExpressionName(name)) refuseEntry("'" + name + "' is not a parameter name");
}

void checkNewName(const std::string& name, const std::vector<DocumentVariable>& variables) {
    if (isReservedExpressionName(name)) refuseEntry("'" + name + "' is a constant, function or unit");
    if (const std::optional<std::size_t> index = findVariableIndex(variables, name)) {
        const std::string& stored = variables[*index].name;
        refuseEntry(stored + " already exists; type " + stored + " to use it");
    }
    if (variables.size() >= kParameterLimit) refuseEntry("A model holds at most 512 parameters");
}

// The name inside an unknown-name message, when it is one.
std::optional<std::string> unknownNameOf(const std::string& message) {
    if (!message.starts_with(kUnknownNamePrefix) || message.size() <= kUnknownNamePrefix.size()) return std::nullopt;
    return message.substr(kUnknownNamePrefix.size(), message.size() - 1 - kUnknownNamePrefix.size());
}

ExpressionContext entryContext(QuantityKind kind, geometry::LengthUnit lengthUnit) {
    ExpressionContext context;
    context.expectedKind = kind;
    context.lengthUnit = lengthUnit;
    context.bareNumbersUseLengthUnit = true;
    context.maxLength = 512;
    return context;
}

}  // namespace

ParameterEntry parseParameterEntry(std::string_view text, QuantityKind kind, geometry::LengthUnit lengthUnit,
                                   const std::vector<DocumentVariable>& variables, bool allowCreation) {
    ParameterEntry entry;
    try {
        const std::string_view trimmed = trimSpaces(text);
        if (trimmed.empty()) refuseEntry("Type a value");
        const SplitEntry split = splitEntry(trimmed);
        if (split.named) {
            if (!allowCreation) refuseEntry("A parameter cannot be created here; use the Parameters panel");
            checkNameRule(split.name);
            checkNameIsT(split.name);
            checkNewName(split.name, variables);
        }
        ExpressionContext context = entryContext(kind, lengthUnit);
        context.variables = variableValues(variables);
        const ExpressionResult result = evaluateExpression(split.expression, context);
        if (!result.ok) {
            std::string message = curveVariableMessage(variables, result.error);
            if (allowCreation && !split.named) {
                if (const std::optional<std::string> unknown = unknownNameOf(message))
                    message += "; type " + *unknown + " = value to create it";
            }
            refuseEntry(std::move(message));
        }
        entry.value = result.value;
        entry.ok = true;
        if (split.named) {
            entry.newVariable = DocumentVariable{split.name, result.normalizedText, {}};
            entry.linkExpression = split.name;
        } else if (allowCreation && !result.names.empty()) {
            entry.linkExpression = result.normalizedText;
        }
    } catch (const EntryFailure& failure) {
        entry = ParameterEntry{};
        entry.message = failure.message;
    } catch (const std::invalid_argument& error) {
        entry = ParameterEntry{};
        entry.message = error.what();
    }
    return entry;
}

EquationEntry parseEquationEntry(std::string_view text, QuantityKind kind, bool equationMode,
                                 geometry::LengthUnit lengthUnit, const std::vector<DocumentVariable>& variables) {
    EquationEntry entry;
    try {
        const std::string_view trimmed = trimSpaces(text);
        if (trimmed.empty()) refuseEntry(equationMode ? "Type an equation of t" : "Type a value");
        const SplitEntry split = splitEntry(trimmed);
        if (split.named) {
            checkNameIsT(split.name);
            checkNameRule(split.name);
            checkNewName(split.name, variables);
        }
        ExpressionContext context = entryContext(kind, lengthUnit);
        if (equationMode) {
            context.variables = trialVariableValues(variables);
            context.curveParameterAllowed = true;
            context.curveParameter = 1.0;
            context.lenient = true;
        } else {
            context.variables = variableValues(variables);
        }
        const ExpressionResult result = evaluateExpression(split.expression, context);
        if (!result.ok) {
            std::string message = equationMode ? result.error : curveVariableMessage(variables, result.error);
            if (!split.named) {
                if (const std::optional<std::string> unknown = unknownNameOf(message))
                    message += "; type " + *unknown + (equationMode ? " = equation" : " = value") + " to create it";
            }
            refuseEntry(std::move(message));
        }
        if (split.named) {
            entry.newVariable = DocumentVariable{split.name, result.normalizedText, {}};
            entry.expression = split.name;
        } else {
            entry.expression = result.normalizedText;
        }
    } catch (const EntryFailure& failure) {
        entry = EquationEntry{};
        entry.message = failure.message;
    } catch (const std::invalid_argument& error) {
        entry = EquationEntry{};
        entry.message = error.what();
    }
    return entry;
}

}  // namespace morvi::document
