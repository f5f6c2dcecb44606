// Display numbers of features and bodies: what people see instead of
// identities. Numbers once handed out stay with their entries (which are
// never removed here), so deleting a feature or body never frees its number.

#include <array>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "document/state/document_state.h"

namespace morvi::document {

namespace {

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

// Kinds whose first numbering takes the feature's list position rather than
// its count within the kind.
bool numberedByPosition(FeatureKind kind) noexcept {
    return kind == FeatureKind::extrude || kind == FeatureKind::coordinateSystem;
}

bool validFeatureIdentity(const FeatureId& feature, std::uint64_t documentNamespace) noexcept {
    return feature.isValid() && feature.namespaceWord() == documentNamespace;
}

bool replacesItsSource(FeatureKind kind) noexcept {
    const std::uint32_t k = kindNumber(kind);
    return k == 29 || k == 39 || (k >= 41 && k <= 47);
}

// Which body a replacing body (made by moving, scaling or a sheet-metal
// operation) replaces: output k of such a feature replaces its source k.
std::map<BodyId, BodyId> replacementMap(const DocumentState& state) {
    std::map<BodyId, BodyId> replaced;
    for (const FeatureRecord& feature : state.features) {
        const auto* instance = feature.as<BodyInstanceFeature>();
        if (instance == nullptr || !replacesItsSource(instance->header.kind)) continue;
        const std::vector<BodyId>& outputs = instance->bodies;
        const std::vector<BodyId>& sources = instance->parameters.sources;
        if (outputs.empty() || outputs.size() != sources.size()) continue;
        for (std::size_t k = 0; k < outputs.size(); ++k) replaced.emplace(outputs[k], sources[k]);
    }
    return replaced;
}

}  // namespace

void DocumentState::assignFeatureDisplayNumbers() {
    const bool hadEntries = !featureDisplay.empty();
    const std::uint64_t documentNamespace = documentId.namespaceWord();
    std::array<std::uint64_t, lastFeatureKind + 1> highest{};
    std::set<std::pair<std::uint32_t, std::uint64_t>> seen;
    for (const auto& [feature, entry] : featureDisplay) {
        const std::uint32_t kind = kindNumber(entry.kind);
        if (!validFeatureIdentity(feature, documentNamespace) || entry.number == 0 || kind < 1 ||
            kind > lastFeatureKind || !seen.emplace(kind, entry.number).second)
            refuse("Invalid feature display metadata");
        highest[kind] = std::max(highest[kind], entry.number);
    }

    std::array<std::uint64_t, lastFeatureKind + 1> count{};
    for (std::size_t i = 0; i < features.size(); ++i) {
        const FeatureHeader& header = features[i].header();
        const std::uint32_t kind = kindNumber(header.kind);
        // A kind outside the table has no number and no count; it can only
        // be refused.
        if (kind < 1 || kind > lastFeatureKind) refuse("Invalid feature display metadata");
        ++count[kind];
        if (const auto found = featureDisplay.find(header.id); found != featureDisplay.end()) {
            if (found->second.kind != header.kind) refuse("Feature display kind mismatch");
            continue;
        }
        // An entry the next numbering would refuse is refused now, so that no
        // state is published that no later edit could pass.
        if (!validFeatureIdentity(header.id, documentNamespace)) refuse("Invalid feature display metadata");
        if (highest[kind] == std::numeric_limits<std::uint64_t>::max()) refuse("Feature display number exhausted");
        std::uint64_t number = 0;
        if (hadEntries) {
            number = highest[kind] + 1;
        } else {
            number = numberedByPosition(header.kind) ? static_cast<std::uint64_t>(i) : count[kind];
        }
        featureDisplay.emplace(header.id, FeatureDisplayRecord{header.kind, number});
        highest[kind] = std::max(highest[kind], number);
    }
}

void DocumentState::assignBodyDisplayNumbers() {
    for (const auto& [key, material] : materials) {
        if (key != material.id || key == "none") refuse("Invalid document material identity");
        material.validate();
    }
    for (const auto& [body, material] : bodyMaterials) {
        if (!body.isValid() || !materials.contains(material)) refuse("Invalid body material assignment");
    }

    const std::map<BodyId, BodyId> replaced = replacementMap(*this);
    std::map<BodyId, const BrepBodyRecord*> firstRecord;
    for (const BrepBodyRecord& body : bodies) firstRecord.emplace(body.id, &body);

    std::uint32_t highest = 0;
    std::map<std::uint32_t, BodyId> rootOfNumber;
    for (const auto& [body, entry] : bodyDisplay) {
        if (!body.isValid() || entry.number == 0 || entry.visibility > 2) refuse("Invalid body display metadata");
        highest = std::max(highest, entry.number);
        if (!firstRecord.contains(body)) continue;
        BodyId root = body;
        for (std::size_t step = 0; step < replaced.size(); ++step) {
            const auto source = replaced.find(root);
            if (source == replaced.end() || !bodyDisplay.contains(source->second)) break;
            root = source->second;
        }
        if (root != body && bodyDisplay.at(root).number != entry.number) refuse("Invalid body display metadata");
        const auto [recorded, added] = rootOfNumber.emplace(entry.number, root);
        if (!added && recorded->second != root) refuse("Invalid body display metadata");
    }

    for (const BrepBodyRecord& body : bodies) {
        if (bodyDisplay.contains(body.id)) continue;
        if (!body.id.isValid()) refuse("Invalid body display metadata");
        // A new replacing body shows the number of the body it replaces;
        // numbered afresh it would break the rule checked above on the next
        // pass and leave the document unable to take any edit.
        if (const auto source = replaced.find(body.id); source != replaced.end()) {
            const auto root = bodyDisplay.find(source->second);
            if (root != bodyDisplay.end()) {
                bodyDisplay.emplace(body.id, BodyDisplayRecord{root->second.number, 0});
                continue;
            }
        }
        if (highest == std::numeric_limits<std::uint32_t>::max()) refuse("Body display number exhausted");
        ++highest;
        bodyDisplay.emplace(body.id, BodyDisplayRecord{highest, 0});
    }
}

}  // namespace morvi::document
