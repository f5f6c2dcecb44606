// Evaluates arbitrary bytes as a typed expression in a length field (bare
// numbers in the document unit, three kinds of names) and as a typed entry.
// Evaluation never throws, and whatever evaluates must evaluate the same from
// its normalized text.
#include "document/parameters/expression.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/parameters/parameter_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi::document;
    if (size == 0) return 0;
    const auto unit = static_cast<morvi::geometry::LengthUnit>(data[0] % 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ExpressionContext context;
    context.expectedKind = QuantityKind::length;
    context.lengthUnit = unit;
    context.bareNumbersUseLengthUnit = true;
    context.maxLength = 100000;
    context.variables = {
        {"W", 20.0, QuantityKind::length}, {"n", 3.0, QuantityKind::number}, {"a", 30.0, QuantityKind::angle}};
    const ExpressionResult result = evaluateExpression(text, context);
    if (result.ok != result.error.empty()) __builtin_trap();
    if (result.ok) {
        const ExpressionResult again = evaluateExpression(result.normalizedText, context);
        if (!again.ok || again.value != result.value || again.kind != result.kind || again.names != result.names)
            __builtin_trap();
    }
    const std::vector<DocumentVariable> parameters{{"wall", "2 mm", ""}, {"x", "t * 2", ""}};
    const ParameterEntry entry = parseParameterEntry(text, QuantityKind::length, unit, parameters, true);
    if (entry.ok != entry.message.empty()) __builtin_trap();
    return 0;
}
