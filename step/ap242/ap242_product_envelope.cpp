#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "step/ap242/ap242_schema_registry.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

using step::Part21EntityRecord;
using step::Part21Instance;
using step::Part21Value;
using step::Part21ValueKind;

constexpr std::size_t ap242MaxEnvelopeItems = 1024;
constexpr std::size_t geometryOnlyMaxEnvelopeItems = 2;

template <std::size_t N>
bool namesOneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view candidate : names)
        if (!candidate.empty() && candidate == name) return true;
    return false;
}

bool hasRecordOf(const Part21Instance& instance, const std::array<std::string_view, 4>& names) {
    for (const Part21EntityRecord& record : instance.records)
        if (namesOneOf(names, record.name)) return true;
    return false;
}

struct EnvelopeCandidate {
    const Part21Instance* instance;
    const Part21EntityRecord* record;
    std::uint64_t representation;
};

}  // namespace

std::optional<Ap242ProductEnvelope> Ap242SemanticResolver::findProductEnvelope() {
    const Ap242SemanticProfile& profile = ap242ProfileFor(schemaKind_, 0);
    const bool geometryOnly = isGeometryOnlyProfile();

    // AP214 writers often place the solid's representation beside a
    // placement-only SHAPE_REPRESENTATION that the product definition names.
    std::unordered_multimap<std::uint64_t, std::uint64_t> ap214Links;
    if (schemaKind_ == Ap242SchemaKind::ap214) {
        for (const step::Part21DataSection& section : graph_.dataSections) {
            for (const Part21Instance& instance : section.instances) {
                pollCancellation();
                if (instance.records.size() != 1 || instance.records[0].name != "SHAPE_REPRESENTATION_RELATIONSHIP")
                    continue;
                const auto& parameters = instance.records[0].parameters;
                if (parameters.size() != 4) continue;
                const Part21Instance* third = referencedInstance(graph_, parameters[2]);
                const Part21Instance* fourth = referencedInstance(graph_, parameters[3]);
                if (third == nullptr || fourth == nullptr) continue;
                const Part21Instance* solidSide = fourth;
                const Part21Instance* placementSide = third;
                if (!hasRecord(*fourth, "ADVANCED_BREP_SHAPE_REPRESENTATION")) std::swap(solidSide, placementSide);
                if (!hasRecord(*solidSide, "ADVANCED_BREP_SHAPE_REPRESENTATION")) continue;
                const auto placed = shapeRepresentations_.find(placementSide->id);
                const auto solid = shapeRepresentations_.find(solidSide->id);
                if (placed == shapeRepresentations_.end() || solid == shapeRepresentations_.end()) continue;
                if (placed->second.entityName != "SHAPE_REPRESENTATION" || placed->second.items.size() != 1) continue;
                const Part21Instance* item = graph_.find(placed->second.items[0]);
                if (item == nullptr || !hasRecord(*item, "AXIS2_PLACEMENT_3D")) continue;
                if (solid->second.context != placed->second.context) continue;
                ap214Links.emplace(placementSide->id, solidSide->id);
            }
        }
    }

    std::vector<EnvelopeCandidate> candidates;
    for (const step::Part21DataSection& section : graph_.dataSections) {
        for (const Part21Instance& instance : section.instances) {
            pollCancellation();
            const Part21EntityRecord* record = findRecord(instance, "SHAPE_DEFINITION_REPRESENTATION");
            if (record == nullptr) continue;
            const auto& parameters = record->parameters;
            if (parameters.size() != 2 || !parameters[0].isReference() || !parameters[1].isReference()) {
                addDiagnostic(Ap242DiagnosticCode::malformedProductEnvelope,
                              "SHAPE_DEFINITION_REPRESENTATION requires two references", record->range, &instance);
                continue;
            }
            const std::uint64_t used = parameters[1].asReference();
            const auto representation = shapeRepresentations_.find(used);
            if (representation != shapeRepresentations_.end() &&
                namesOneOf(profile.representationTypes, representation->second.entityName))
                candidates.push_back({&instance, record, used});
            const auto [first, last] = ap214Links.equal_range(used);
            for (auto link = first; link != last; ++link) candidates.push_back({&instance, record, link->second});
        }
    }
    if (candidates.empty()) {
        addDiagnostic(Ap242DiagnosticCode::missingProductEnvelope, "no supported solid product envelope was found",
                      step::noPart21Position, nullptr);
        return std::nullopt;
    }
    const EnvelopeCandidate& chosen = candidates.front();
    if (candidates.size() > 1) {
        addDiagnostic(Ap242DiagnosticCode::ambiguousProductEnvelope,
                      "multiple supported solid product envelopes are ambiguous", chosen.instance->range,
                      chosen.instance);
        return std::nullopt;
    }

    const Ap242ShapeRepresentation& representation = shapeRepresentations_.at(chosen.representation);
    const Part21Instance* representationInstance = graph_.find(chosen.representation);
    const auto refuseCounts = [&] {
        std::string message;
        if (!geometryOnly)
            message = "the profile requires between one and " + std::to_string(ap242MaxEnvelopeItems) + " solid items";
        else
            message = std::string(schemaKind_ == Ap242SchemaKind::ap203 ? "AP203" : "AP214") +
                      " profile requires one solid and at most one auxiliary placement item";
        addDiagnostic(Ap242DiagnosticCode::unsupportedRepresentation, std::move(message), representation.range,
                      representationInstance);
        return std::nullopt;
    };
    std::vector<std::uint64_t> solids;
    std::size_t auxiliaryPlacements = 0;
    for (const std::uint64_t itemId : representation.items) {
        const Part21Instance* item = graph_.find(itemId);
        if (item != nullptr && hasRecordOf(*item, profile.solidItemTypes)) {
            if (geometryOnly && !solids.empty()) return refuseCounts();
            solids.push_back(itemId);
            continue;
        }
        if (geometryOnly && item != nullptr && hasRecord(*item, "AXIS2_PLACEMENT_3D")) {
            ++auxiliaryPlacements;
            continue;
        }
        addDiagnostic(Ap242DiagnosticCode::unsupportedEntity, "candidate representation contains an unsupported item",
                      item != nullptr ? item->range : representation.range,
                      item != nullptr ? item : representationInstance);
        return std::nullopt;
    }
    const std::size_t maxItems = geometryOnly ? geometryOnlyMaxEnvelopeItems : ap242MaxEnvelopeItems;
    if (solids.empty() || representation.items.size() > maxItems || auxiliaryPlacements > 1) return refuseCounts();

    // The product chain: each link is a record of a fixed arity whose third
    // parameter names the next one.
    const auto follow =
        [&](const Part21Value& reference, std::initializer_list<std::string_view> names,
            std::initializer_list<std::size_t> arities,
            const char* message) -> std::optional<std::pair<const Part21Instance*, const Part21EntityRecord*>> {
        const Part21Instance* target = referencedInstance(graph_, reference);
        if (target != nullptr) {
            auto arity = arities.begin();
            for (std::string_view name : names) {
                const std::size_t expected = *arity++;
                const Part21EntityRecord* record = findRecord(*target, name);
                if (record == nullptr) continue;
                if (record->parameters.size() == expected && record->parameters[2].isReference())
                    return std::pair{target, record};
                break;
            }
        }
        addDiagnostic(Ap242DiagnosticCode::wrongEntityType, message, reference.range(), target);
        return std::nullopt;
    };
    const auto definitionShape = follow(chosen.record->parameters[0], {"PRODUCT_DEFINITION_SHAPE"}, {3},
                                        "shape definition must reference PRODUCT_DEFINITION_SHAPE");
    if (!definitionShape) return std::nullopt;
    const auto definition = follow(definitionShape->second->parameters[2], {"PRODUCT_DEFINITION"}, {4},
                                   "PRODUCT_DEFINITION_SHAPE must reference PRODUCT_DEFINITION");
    if (!definition) return std::nullopt;
    const char* formationMessage = "PRODUCT_DEFINITION must reference PRODUCT_DEFINITION_FORMATION";
    const auto formation =
        geometryOnly
            ? follow(definition->second->parameters[2],
                     {"PRODUCT_DEFINITION_FORMATION", "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE"}, {3, 4},
                     formationMessage)
            : follow(definition->second->parameters[2], {"PRODUCT_DEFINITION_FORMATION"}, {3}, formationMessage);
    if (!formation) return std::nullopt;
    const Part21Value& productReference = formation->second->parameters[2];
    const Part21Instance* product = referencedInstance(graph_, productReference);
    const Part21EntityRecord* productRecord = product != nullptr ? findRecord(*product, "PRODUCT") : nullptr;
    if (productRecord == nullptr || productRecord->parameters.size() != 4 ||
        productRecord->parameters[0].kind() != Part21ValueKind::string ||
        productRecord->parameters[1].kind() != Part21ValueKind::string) {
        addDiagnostic(Ap242DiagnosticCode::wrongEntityType,
                      "PRODUCT_DEFINITION_FORMATION must reference a valid PRODUCT", productReference.range(), product);
        return std::nullopt;
    }

    Ap242ProductEnvelope envelope;
    envelope.product = product->id;
    envelope.formation = formation->first->id;
    envelope.definition = definition->first->id;
    envelope.definitionShape = definitionShape->first->id;
    envelope.shapeDefinitionRepresentation = chosen.instance->id;
    envelope.representation = chosen.representation;
    envelope.primarySolid = solids.front();
    envelope.solids = std::move(solids);
    envelope.productIdentifier = productRecord->parameters[0].text();
    envelope.productName = productRecord->parameters[1].text();
    return envelope;
}

}  // namespace morvi::application
