#include "document/parameters/expression.h"

#include <stdexcept>

#include "document/parameters/expression_parser.h"

namespace morvi::document {

namespace {

QuantityKind kindOfDimension(Dimension dimension) noexcept {
    if (dimension == kLengthDimension) return QuantityKind::length;
    if (dimension == kAngleDimension) return QuantityKind::angle;
    return QuantityKind::number;
}

}  // namespace

ExpressionResult evaluateExpression(std::string_view text, const ExpressionContext& context) {
    return evaluateExpression(text, context, context.variables);
}

ExpressionResult evaluateExpression(std::string_view text, const ExpressionContext& context,
                                    std::span<const ExpressionVariable> variables) {
    ExpressionParser::Settings settings;
    settings.dimensions = true;
    settings.trigInDegrees = true;
    settings.bareNumbersUseLengthUnit = context.bareNumbersUseLengthUnit;
    settings.lenient = context.lenient;
    settings.lengthUnit = context.lengthUnit;
    settings.maxLength = context.maxLength;
    settings.curveParameter = context.curveParameter;
    settings.curveParameterAllowed = context.curveParameterAllowed;
    ExpressionParser parser(text, settings, variables, {});
    Dimension expected;
    if (context.expectedKind) expected = dimensionOf(*context.expectedKind);
    ExpressionResult result;
    if (!parser.parse(context.expectedKind ? &expected : nullptr)) {
        result.error = parser.error();
        return result;
    }
    result.normalizedText = parser.normalizedText();
    // Written-out units lengthen the text; a stored text longer than the
    // limit could never be evaluated again.
    if (result.normalizedText.size() > context.maxLength) {
        result.normalizedText.clear();
        result.error =
            "Expression is longer than " + std::to_string(context.maxLength) + " bytes once its units are written out";
        return result;
    }
    result.value = parser.value();
    result.ok = true;
    result.kind = kindOfDimension(parser.dimension());
    result.names = parser.takeUsedNames();
    result.usesCurveParameter = parser.usedCurveParameter();
    return result;
}

ExpressionValueResult evaluateExpressionValue(std::string_view text, const ExpressionValueContext& context) {
    ExpressionParser::Settings settings;
    settings.dimensions = context.kind != QuantityKind::number;
    settings.trigInDegrees = context.trigInDegrees;
    settings.bareNumbersUseLengthUnit = true;
    settings.lenient = false;
    settings.lengthUnit = context.lengthUnit;
    settings.maxLength = context.maxLength;
    settings.curveParameterAllowed = false;
    ExpressionParser parser(text, settings, {}, context.values);
    const Dimension expected = dimensionOf(context.kind);
    ExpressionValueResult result;
    if (!parser.parse(settings.dimensions ? &expected : nullptr)) {
        result.error = parser.error();
        return result;
    }
    result.value = parser.value();
    if (context.kind == QuantityKind::length) {
        try {
            result.value /= geometry::millimetresPerUnit(context.lengthUnit);
        } catch (const std::invalid_argument&) {
            result.value = 0.0;
            result.error = "Unknown length unit";
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace morvi::document
