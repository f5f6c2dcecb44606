#include "document/parameters/value_link_upkeep.h"

#include <algorithm>
#include <stdexcept>

#include "document/coordinate_systems/coordinate_frames.h"
#include "document/parameters/argument_refusal.h"
#include "document/parameters/document_variables.h"
#include "document/parameters/parameter_evaluation.h"
#include "document/parameters/slot_values.h"
#include "document/parameters/value_slots.h"
#include "document/state/document_state.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace {

std::string lowerFirst(std::string_view label) {
    std::string text(label);
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') text.front() = char(text.front() + 32);
    return text;
}

void addOnce(std::vector<FeatureId>& list, const FeatureId& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

geometry::LengthUnit storageUnitOf(const DocumentState& state) {
    const std::uint32_t unit = state.properties.lengthStorageUnit;
    if (unit > 2) refuseArgument("Unknown length unit");
    return static_cast<geometry::LengthUnit>(unit);
}

// Writes every link whose value changed; returns the changed features and
// adds the sketches whose dimensions changed to `toSolve`.
std::vector<FeatureId> writeLinkedValues(DocumentState& state, std::vector<FeatureId>& toSolve) {
    const std::vector<ExpressionVariable> values = variableValues(state.variables);
    std::vector<FeatureId> changed;
    for (const auto& [featureId, links] : state.valueLinks) {
        FeatureRecord* feature = state.findFeature(featureId);
        if (!feature) continue;
        for (const ValueLink& link : links) {
            const std::optional<QuantityKind> kind = describeValueSlot(feature, link.slot, link.owner);
            if (!kind) continue;
            try {
                const double value = evaluateValueLink(values, link.expression, *kind, link.slot);
                const std::optional<double> current = currentSlotValue(feature, link.slot, link.owner);
                if (current && *current == value) continue;
                applySlotValue(*feature, link.slot, link.owner, value);
            } catch (const std::invalid_argument& error) {
                refuseArgument("value_link_failed: " + feature->header().name + " " +
                               lowerFirst(valueSlotLabel(link.slot)) + ": " +
                               curveVariableMessage(state.variables, error.what()));
            }
            addOnce(changed, featureId);
            if (link.slot == kSketchDimensionSlot) addOnce(toSolve, featureId);
        }
    }
    return changed;
}

// Refits equation curves and rebuilds Helical Curves. Every sketch with a
// helical definition is looked at, not only those that also hold equation
// curves: a linked pitch or diameter changes the definition, and the curve
// must follow it.
void refreshSpecialCurves(DocumentState& state, std::vector<FeatureId>& changed, std::vector<FeatureId>& toSolve) {
    const geometry::LengthUnit unit = storageUnitOf(state);
    const double tolerance = state.properties.tolerance.linear / geometry::millimetresPerUnit(unit);
    const auto services = stateServices();
    const CoordinateFrameLookup frames = equationCurveSystemFrames(state);
    for (FeatureRecord& feature : state.features) {
        auto* sketch = feature.as<SketchFeature>();
        if (!sketch || (sketch->equationCurves.empty() && !sketch->helicalCurve)) continue;
        bool refitted = false;
        if (!sketch->equationCurves.empty()) {
            try {
                refitted = requireService(services->refitEquationCurves, "Equation curve fitter")(
                    *sketch, state.variables, unit, tolerance, frames);
            } catch (const std::invalid_argument& error) {
                refuseArgument("equation_curve_failed: " + sketch->header.name + ": " + error.what());
            }
        }
        const bool linked = std::find(changed.begin(), changed.end(), feature.id()) != changed.end();
        if (sketch->helicalCurve && linked) {
            try {
                requireService(services->rebuildHelicalCurve, "Helical curve rebuild")(*sketch, unit, tolerance);
            } catch (const std::invalid_argument& error) {
                refuseArgument("value_link_failed: " + sketch->header.name + ": " + error.what());
            }
            continue;
        }
        if (refitted) {
            addOnce(changed, feature.id());
            addOnce(toSolve, feature.id());
        }
    }
}

}  // namespace

std::vector<FeatureId> applyValueLinks(DocumentState& state) {
    state.pruneValueLinks();
    std::vector<FeatureId> toSolve;
    std::vector<FeatureId> changed = writeLinkedValues(state, toSolve);
    refreshSpecialCurves(state, changed, toSolve);
    for (const FeatureId& id : toSolve) solveChangedSketch(*state.findFeature(id)->as<SketchFeature>());
    return changed;
}

void setDimensionValueLink(DocumentState& state, const FeatureId& sketchId, const SketchDimension& dimension,
                           const std::string& expression, const std::vector<DocumentVariable>& created) {
    std::vector<DocumentVariable> variables = state.variables;
    if (!created.empty()) {
        variables = mergeNewVariables(std::move(variables), created);
        (void)evaluateDocumentVariables(variables);
    }
    const std::uint64_t owner = dimension.id.value();
    std::vector<ValueLink> links = state.valueLinksOf(sketchId);
    std::erase_if(links, [&](const ValueLink& l) { return l.slot == kSketchDimensionSlot && l.owner == owner; });
    if (!expression.empty()) {
        const QuantityKind kind = dimension.kind == "angle" ? QuantityKind::angle : QuantityKind::length;
        double value = 0.0;
        try {
            value = evaluateValueLink(variableValues(variables), expression, kind, kSketchDimensionSlot);
        } catch (const std::invalid_argument& error) {
            refuseArgument(curveVariableMessage(variables, error.what()));
        }
        if (!linkedValuesAgree(value, dimension.value))
            refuseArgument("value_link_mismatch: the dimension differs from its expression");
        links.push_back({kSketchDimensionSlot, owner, expression});
    }
    state.variables = std::move(variables);
    if (links.empty())
        state.valueLinks.erase(sketchId);
    else
        state.valueLinks[sketchId] = std::move(links);
}

void checkPreviewValueLinks(const std::vector<DocumentVariable>& documentVariables, const PreviewValueLinks& block,
                            const PreviewSlotValue& currentValue) {
    const std::vector<DocumentVariable> variables = mergeNewVariables(documentVariables, block.newVariables);
    const std::vector<ExpressionVariable> values = variableValues(variables);
    for (std::size_t i = 0; i < block.links.size(); ++i) {
        const ValueLink& link = block.links[i];
        const auto earlier = block.links.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::any_of(block.links.begin(), earlier,
                        [&](const ValueLink& other) { return other.slot == link.slot && other.owner == link.owner; }))
            refuseArgument("value_link_invalid: a value is linked twice");
        const std::optional<double> current =
            isValueSlot(link.slot) && link.slot != kSketchDimensionSlot ? currentValue(link) : std::nullopt;
        if (!current) refuseArgument("value_link_invalid: the feature has no such value");
        const std::string label(valueSlotLabel(link.slot));
        double value = 0.0;
        try {
            value = evaluateValueLink(values, link.expression, valueSlotKind(link.slot), link.slot);
        } catch (const std::invalid_argument& error) {
            refuseArgument("value_link_invalid: " + label + ": " + curveVariableMessage(variables, error.what()));
        }
        if (!linkedValuesAgree(value, *current))
            refuseArgument("value_link_mismatch: " + label + " differs from its expression");
    }
}

}  // namespace morvi::document
