#include "document/regeneration/construction_cache.h"

#include <algorithm>

#include "document/features/feature_record.h"

namespace morvi::document {

namespace {

std::vector<ConstructionCacheEntry>& threadConstructions() {
    thread_local std::vector<ConstructionCacheEntry> entries;
    return entries;
}

// Owner equality: a control block stays with its weak references, so a new
// B-rep at a freed address never compares equal to an old one.
bool sameObject(const std::weak_ptr<const topology::Brep>& a, const std::weak_ptr<const topology::Brep>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool sameOperand(const ConstructionOperandKey& a, const ConstructionOperandKey& b) {
    return a.operand == b.operand && a.body == b.body && sameObject(a.brep, b.brep) && a.placement == b.placement;
}

bool isLive(const ConstructionCacheEntry& entry) {
    if (entry.value.result.expired()) return false;
    return std::none_of(entry.key.operands.begin(), entry.key.operands.end(),
                        [](const ConstructionOperandKey& operand) { return operand.brep.expired(); });
}

}  // namespace

bool sameConstructionKey(const ConstructionKey& a, const ConstructionKey& b) {
    return a.profileSketch == b.profileSketch && a.parameters == b.parameters && a.tolerance == b.tolerance &&
           a.feature == b.feature && a.firstOutputBody == b.firstOutputBody && a.version == b.version &&
           a.extent == b.extent &&
           std::equal(a.operands.begin(), a.operands.end(), b.operands.begin(), b.operands.end(), sameOperand) &&
           a.furtherSketches == b.furtherSketches;
}

void pruneConstructionCache() {
    std::vector<ConstructionCacheEntry>& entries = threadConstructions();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const ConstructionCacheEntry& entry) { return !isLive(entry); }),
                  entries.end());
}

std::optional<ConstructionHit> findConstruction(const ConstructionKey& key) {
    for (const ConstructionCacheEntry& entry : threadConstructions()) {
        if (!sameConstructionKey(entry.key, key)) continue;
        std::shared_ptr<const topology::Brep> result = entry.value.result.lock();
        if (result) return ConstructionHit{std::move(result), entry.value};
    }
    return std::nullopt;
}

void addConstruction(ConstructionKey key, ConstructionValue value) {
    std::vector<ConstructionCacheEntry>& entries = threadConstructions();
    if (entries.size() >= kConstructionCacheCapacity) entries.erase(entries.begin());
    entries.push_back({std::move(key), std::move(value)});
}

std::optional<ConstructionHit> findPreviousConstruction(const FeatureId& feature, const FeatureRecord& record) {
    const auto* extrusion = record.as<ExtrusionFeature>();
    if (extrusion == nullptr || !extrusion->brep) return std::nullopt;
    for (const ConstructionCacheEntry& entry : threadConstructions()) {
        if (entry.key.feature != feature || entry.key.version != record.header().version() ||
            !(entry.key.parameters == extrusion->parameters))
            continue;
        std::shared_ptr<const topology::Brep> result = entry.value.result.lock();
        if (result && result == extrusion->brep) return ConstructionHit{std::move(result), entry.value};
    }
    return std::nullopt;
}

std::size_t constructionCacheSize() { return threadConstructions().size(); }

void clearConstructionCache() { threadConstructions().clear(); }

}  // namespace morvi::document
