#include "document/parameters/parameter_uses.h"

#include <algorithm>

#include "document/parameters/expression_names.h"
#include "document/parameters/value_slots.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

bool namesContain(const std::string& expression, const std::string& lowered) {
    const std::vector<std::string> names = expressionNames(expression);
    return std::find(names.begin(), names.end(), lowered) != names.end();
}

}  // namespace

std::vector<ParameterUse> findParameterUses(const DocumentState& state, std::string_view name) {
    const std::string lowered = asciiLower(name);
    std::vector<ParameterUse> uses;
    for (const FeatureRecord& feature : state.features) {
        for (const ValueLink& link : state.valueLinksOf(feature.id())) {
            if (namesContain(link.expression, lowered))
                uses.push_back({feature.id(), link.slot, link.owner, {}, false});
        }
    }
    for (const FeatureRecord& feature : state.features) {
        const auto* sketch = feature.as<SketchFeature>();
        if (!sketch) continue;
        for (const SketchEquationCurve& curve : sketch->equationCurves) {
            if (curve.usesName(lowered))
                uses.push_back({feature.id(), kSketchDimensionSlot, curve.id.value(), {}, true});
        }
    }
    for (const DocumentVariable& variable : state.variables) {
        if (asciiLower(variable.name) != lowered && namesContain(variable.expression, lowered))
            uses.push_back({FeatureId{}, 1, 0, variable.name, false});
    }
    return uses;
}

std::string describeValueLink(const DocumentState& state, const ParameterUse& use) {
    if (use.feature.namespaceWord() == 0 || use.feature.value() == 0) return "parameter " + use.text;
    const FeatureRecord* feature = state.findFeature(use.feature);
    if (use.equationCurve) return (feature ? feature->header().name : std::string("Sketch")) + " equation curve";
    std::string label(valueSlotLabel(use.slot));
    if (!label.empty() && label.front() >= 'A' && label.front() <= 'Z') label.front() = char(label.front() + 32);
    return (feature ? feature->header().name : std::string("Feature")) + " " + label;
}

}  // namespace morvi::document
