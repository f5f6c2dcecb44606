// The value-link members of DocumentState: lookups and pruning.

#include "document/parameters/document_variables.h"
#include "document/parameters/parameter_evaluation.h"
#include "document/parameters/slot_values.h"
#include "document/parameters/value_slots.h"
#include "document/state/document_state.h"

namespace morvi::document {

const std::vector<ValueLink>& DocumentState::valueLinksOf(const FeatureId& feature) const {
    static const std::vector<ValueLink> none;
    const auto found = valueLinks.find(feature);
    return found == valueLinks.end() ? none : found->second;
}

const ValueLink* DocumentState::findValueLink(const FeatureId& feature, ValueSlot slot, std::uint64_t owner) const {
    for (const ValueLink& link : valueLinksOf(feature)) {
        if (link.slot == slot && link.owner == owner) return &link;
    }
    return nullptr;
}

void DocumentState::pruneValueLinks() {
    for (auto entry = valueLinks.begin(); entry != valueLinks.end();) {
        const FeatureRecord* feature = findFeature(entry->first);
        std::vector<ValueLink>& links = entry->second;
        if (feature) {
            std::erase_if(links, [&](const ValueLink& link) {
                return !describeValueSlot(feature, link.slot, link.owner).has_value();
            });
        }
        entry = (!feature || links.empty()) ? valueLinks.erase(entry) : std::next(entry);
    }
}

void DocumentState::pruneStaleValueLinks(const FeatureId& featureId) {
    const auto entry = valueLinks.find(featureId);
    if (entry == valueLinks.end()) return;
    std::vector<ExpressionVariable> values;
    try {
        values = variableValues(variables);
    } catch (const std::invalid_argument&) {
        return;
    }
    const FeatureRecord* feature = findFeature(featureId);
    std::erase_if(entry->second, [&](const ValueLink& link) {
        if (!feature) return true;
        const std::optional<QuantityKind> kind = describeValueSlot(feature, link.slot, link.owner);
        if (!kind) return true;
        double value = 0.0;
        try {
            value = evaluateValueLink(values, link.expression, *kind, link.slot);
        } catch (const std::invalid_argument&) {
            return true;
        }
        const std::optional<double> current = currentSlotValue(feature, link.slot, link.owner);
        return !current || !linkedValuesAgree(value, *current);
    });
    if (entry->second.empty()) valueLinks.erase(entry);
}

}  // namespace morvi::document
