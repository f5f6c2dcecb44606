// The bill-of-materials builder. Every list type gathers component
// occurrences into groups keyed by source document, in order of first
// appearance, with bought-in groups moved after the others.

#include "document/bom/bill_of_materials.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

#include "document/parameters/expression_scanner.h"

namespace morvi::document {

namespace bom_builder_detail {
namespace {

constexpr std::uint32_t assemblyKind = 49;
constexpr std::size_t itemLimit = 10'000;
constexpr std::uint32_t deepestLevel = 32;

[[noreturn]] void refuseTooLarge() {
    throw std::invalid_argument("bom_too_large: a bill of materials holds at most 10 000 items");
}

struct BomGroup {
    const BomComponent* representative = nullptr;
    std::uint64_t count = 0;
    std::vector<BomOccurrence> occurrences;
};

class BomGroups {
public:
    void add(const BomComponent& component, BomOccurrence occurrence) {
        BomGroup& group = entry(component);
        ++group.count;
        group.occurrences.push_back(std::move(occurrence));
    }

    // One component under every occurrence of its parent: counted once.
    void addUnder(const BomComponent& component, const std::vector<BomOccurrence>& parents) {
        BomGroup& group = entry(component);
        ++group.count;
        for (const BomOccurrence& parent : parents) group.occurrences.push_back(extended(parent, component));
    }

    [[nodiscard]] std::size_t size() const { return keys_.size(); }

    // The keys in first appearance, bought-in groups after all others.
    [[nodiscard]] std::vector<DocumentId> ordered() const {
        std::vector<DocumentId> keys = keys_;
        std::stable_partition(keys.begin(), keys.end(), [&](const DocumentId& key) {
            const BomComponent* representative = groups_.at(key).representative;
            return !(representative->source && representative->source->properties.type == PartType::boughtIn);
        });
        return keys;
    }

    [[nodiscard]] const BomGroup& at(const DocumentId& key) const { return groups_.at(key); }

    static BomOccurrence extended(const BomOccurrence& parent, const BomComponent& component) {
        BomOccurrence occurrence = parent;
        occurrence.componentPath.push_back(component.feature);
        occurrence.names.push_back(component.name);
        return occurrence;
    }

private:
    BomGroup& entry(const BomComponent& component) {
        auto [at, added] = groups_.try_emplace(component.sourceDocument);
        if (added) keys_.push_back(component.sourceDocument);
        BomGroup& group = at->second;
        if (group.representative == nullptr || (!group.representative->source && component.source))
            group.representative = &component;
        return group;
    }

    std::map<DocumentId, BomGroup> groups_;
    std::vector<DocumentId> keys_;
};

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

// Flat lists: one item per group, each at level 1 with its key as path.
void appendFlatItems(const BomGroups& groups, const BomOptions& options, std::vector<BomItem>& items) {
    if (groups.size() > itemLimit) refuseTooLarge();
    for (const DocumentId& key : groups.ordered()) {
        const BomGroup& group = groups.at(key);
        BomItem item = fillBomItem(*group.representative, options);
        item.documentPath = {key};
        item.level = 1;
        item.qty = item.total = group.count;
        item.occurrences = group.occurrences;
        items.push_back(std::move(item));
    }
}

void gatherParts(const BomSource& source, int depth, const BomOccurrence& parent, BomGroups& groups) {
    if (depth > static_cast<int>(deepestLevel)) return;
    for (const BomComponent& component : source.components) {
        if (component.suppressed) continue;
        BomOccurrence occurrence = BomGroups::extended(parent, component);
        if (component.kind == assemblyKind && component.source) {
            gatherParts(*component.source, depth + 1, occurrence, groups);
        } else {
            groups.add(component, std::move(occurrence));
        }
    }
}

void appendIndented(const BomSource& source, const std::vector<DocumentId>& parentPath,
                    const std::vector<BomOccurrence>& parentOccurrences, std::uint64_t multiplier, std::uint32_t level,
                    const BomOptions& options, std::vector<BomItem>& items) {
    if (level > deepestLevel) return;
    BomGroups groups;
    for (const BomComponent& component : source.components) {
        if (!component.suppressed) groups.addUnder(component, parentOccurrences);
    }
    for (const DocumentId& key : groups.ordered()) {
        const BomGroup& group = groups.at(key);
        BomItem item = fillBomItem(*group.representative, options);
        item.documentPath = parentPath;
        item.documentPath.push_back(key);
        item.level = level;
        item.qty = group.count;
        item.total = saturatingProduct(multiplier, group.count);
        item.occurrences = group.occurrences;
        items.push_back(item);
        if (items.size() > itemLimit) refuseTooLarge();
        const std::shared_ptr<const BomSource>& child = group.representative->source;
        if (child && child->kind == assemblyKind)
            appendIndented(*child, item.documentPath, item.occurrences, item.total, level + 1, options, items);
    }
}

// Drops the items of the other part type and everything listed below them.
void applyShowFilter(BomShow show, std::vector<BomItem>& items) {
    if (show != BomShow::made && show != BomShow::boughtIn) return;
    const PartType wanted = show == BomShow::made ? PartType::made : PartType::boughtIn;
    std::uint32_t skipLevel = 0;
    std::vector<BomItem> kept;
    for (BomItem& item : items) {
        if (skipLevel != 0 && item.level > skipLevel) continue;
        if (item.type == wanted) {
            skipLevel = 0;
            kept.push_back(std::move(item));
        } else {
            skipLevel = item.level;
        }
    }
    items = std::move(kept);
}

std::string bodyMaterialNames(const BomSource& part) {
    std::vector<std::string> names;
    for (const BomBody& body : part.bodies) {
        if (!body.hasMaterial || body.materialName.empty()) continue;
        if (std::find(names.begin(), names.end(), body.materialName) == names.end()) names.push_back(body.materialName);
    }
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " / ") + name;
    return joined;
}

}  // namespace
}  // namespace bom_builder_detail

BomItem fillBomItem(const BomComponent& representative, const BomOptions& options) {
    BomItem item;
    item.kind = representative.kind;
    item.name = representative.sourceName;
    item.read = representative.source != nullptr;
    if (!item.read) {
        item.code = representative.code.empty() ? "component_source_not_found" : representative.code;
        item.partNumber = item.name;
        item.partNumberFromName = true;
        return item;
    }
    const BomSource& source = *representative.source;
    const DocumentPartProperties& properties = source.properties;
    item.partNumber = properties.partNumber.empty() ? item.name : properties.partNumber;
    item.partNumberFromName = properties.partNumber.empty();
    item.description = properties.description;
    item.type = properties.type;
    item.reference = properties.reference;
    item.notCutInSection = properties.notCutInSection;
    if (!properties.material.empty()) {
        item.material = properties.material;
        item.materialFrom = BomMaterialSource::partProperties;
    } else if (source.kind != bom_builder_detail::assemblyKind) {
        item.material = bom_builder_detail::bodyMaterialNames(source);
        item.materialFrom = item.material.empty() ? BomMaterialSource::none : BomMaterialSource::bodies;
    }
    if (options.includeMass) item.massKg = sourceMass(source, 0);
    return item;
}

BillOfMaterials buildBillOfMaterials(const BomSource& source, BomMode mode, const BomOptions& options) {
    using namespace bom_builder_detail;
    if (source.kind != assemblyKind)
        throw std::invalid_argument("bom_model_not_assembly: a bill of materials is an assembly's");
    BillOfMaterials bill;
    bill.mode = mode;
    if (mode == BomMode::indented) {
        appendIndented(source, {}, {BomOccurrence{}}, 1, 1, options, bill.items);
    } else if (mode == BomMode::partsOnly) {
        BomGroups groups;
        gatherParts(source, 0, {}, groups);
        appendFlatItems(groups, options, bill.items);
    } else {
        BomGroups groups;
        for (const BomComponent& component : source.components) {
            if (!component.suppressed) groups.add(component, BomGroups::extended({}, component));
        }
        appendFlatItems(groups, options, bill.items);
    }
    applyShowFilter(options.show, bill.items);
    return bill;
}

const char* bomModeKey(BomMode mode) noexcept {
    if (mode == BomMode::indented) return "indented";
    if (mode == BomMode::partsOnly) return "parts_only";
    return "top_level";
}

const char* bomModeName(BomMode mode) noexcept {
    if (mode == BomMode::indented) return "Indented";
    if (mode == BomMode::partsOnly) return "Parts only";
    return "Top level";
}

std::optional<BomMode> parseBomMode(std::string_view text) {
    const std::string key = asciiLower(text);
    if (key == "top_level" || key == "top level" || key == "top") return BomMode::topLevel;
    if (key == "indented") return BomMode::indented;
    if (key == "parts_only" || key == "parts only" || key == "parts") return BomMode::partsOnly;
    return std::nullopt;
}

const char* bomShowKey(BomShow show) noexcept {
    if (show == BomShow::made) return "made";
    if (show == BomShow::boughtIn) return "bought_in";
    return "all";
}

const char* bomShowName(BomShow show) noexcept {
    if (show == BomShow::made) return "Made parts";
    if (show == BomShow::boughtIn) return "Bought-in parts";
    return "All items";
}

std::optional<BomShow> parseBomShow(std::string_view text) {
    const std::string key = asciiLower(text);
    if (key == "all" || key == "all items") return BomShow::all;
    if (key == "made" || key == "made parts") return BomShow::made;
    if (key == "bought_in" || key == "bought-in" || key == "bought-in parts" || key == "bought in")
        return BomShow::boughtIn;
    return std::nullopt;
}

const char* bomMaterialSourceKey(BomMaterialSource source) noexcept {
    if (source == BomMaterialSource::partProperties) return "part_properties";
    if (source == BomMaterialSource::bodies) return "bodies";
    return "none";
}

}  // namespace morvi::document
