#include "topology/boolean/finishing/consolidation_frame.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <utility>

#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

constexpr std::uint64_t lastResultIdentityValue = std::numeric_limits<std::uint64_t>::max();

template <class Table, class IdOf>
void scanIdentityTable(const Table& table, IdOf idOf, std::uint64_t& idNamespace, std::uint64_t& largest,
                       const ConsolidationTexts& texts) {
    for (const auto& record : table) {
        const auto id = idOf(record);
        checkResultId(id.namespaceWord(), id.value(), idNamespace, largest, texts);
    }
}

SolidUnionResult consolidationFailureResult(const char* code, std::string message) {
    return failedSolidUnion(code, std::move(message));
}

}  // namespace

void ConsolidationBudget::pollCancel() const {
    if (cancel_ && cancel_()) throw ConsolidationFailure(consolidationCancelledText);
}

void ConsolidationBudget::charge(std::uint64_t units) {
    pollCancel();
    const std::uint64_t budget = limits_.maxWork;
    if (budget - std::min(budget, used_) < units) throw ConsolidationFailure(consolidationBudgetText);
    used_ += units;
}

void checkResultId(std::uint64_t namespaceWord, std::uint64_t value, std::uint64_t& idNamespace, std::uint64_t& largest,
                   const ConsolidationTexts& texts) {
    if (namespaceWord == 0 || value == 0) throw ConsolidationFailure(texts.invalidId);
    if (idNamespace == 0) idNamespace = namespaceWord;
    if (namespaceWord != idNamespace) throw ConsolidationFailure(texts.twoNamespaces);
    largest = std::max(largest, value);
}

void ResultIdSequence::requireFresh() const {
    if (last_ == lastResultIdentityValue) throw ConsolidationFailure(exhausted_);
}

std::uint64_t ResultIdSequence::nextValue() {
    requireFresh();
    return ++last_;
}

ResultIdSequence scanResultIds(const Brep& brep, const ConsolidationTexts& texts) {
    const BrepStorage& s = brep.storage;
    std::uint64_t idNamespace = 0;
    std::uint64_t largest = 0;
    auto recordId = [](const auto& record) { return record.id; };
    auto valueId = [](const auto& value) { return value.id(); };
    scanIdentityTable(s.curves, valueId, idNamespace, largest, texts);
    scanIdentityTable(s.surfaces, valueId, idNamespace, largest, texts);
    scanIdentityTable(s.vertices, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.edges, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.edgeUses, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.pCurves, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.loops, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.faceBounds, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.faces, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.shells, recordId, idNamespace, largest, texts);
    scanIdentityTable(s.bodies, recordId, idNamespace, largest, texts);
    return ResultIdSequence(idNamespace, largest, texts.exhausted);
}

BrepValidationReport validateConsolidationInput(const Brep& brep, const BrepValidationPolicy& policy,
                                                const ConsolidationTexts& texts) {
    BrepValidationReport report = validateBrep(brep, policy);
    if (!report.valid) throw ConsolidationFailure(texts.invalidInput);
    return report;
}

std::shared_ptr<const Brep> publishConsolidatedBrep(BrepStorage storage, const BrepValidationPolicy& policy,
                                                    const ConsolidationTexts& texts) {
    std::shared_ptr<const Brep> brep = makeBrep(std::move(storage));
    const BrepValidationReport report = validateBrep(*brep, policy);
    if (report.valid) return brep;
    std::string message = texts.rebuiltInvalid;
    if (!report.diagnostics.empty()) message += ": " + report.diagnostics.front().detail;
    throw ConsolidationFailure(message);
}

void rewriteShellFaces(BrepStorage& storage, std::span<const ConsolidatedFace> merges) {
    std::map<FaceId, FaceId> mergedInto;
    for (const ConsolidatedFace& merge : merges)
        for (const FaceId& old : merge.replaced) mergedInto[old] = merge.face;
    for (Shell& shell : storage.shells) {
        for (FaceId& face : shell.faces) {
            auto found = mergedInto.find(face);
            if (found != mergedInto.end()) face = found->second;
        }
        std::sort(shell.faces.begin(), shell.faces.end());
        shell.faces.erase(std::unique(shell.faces.begin(), shell.faces.end()), shell.faces.end());
    }
}

std::vector<TopologyReplacement> faceMergeReplacements(std::span<const ConsolidatedFace> merges) {
    std::vector<TopologyReplacement> replacements;
    for (const ConsolidatedFace& merge : merges) {
        TopologyReplacement replacement{IdentityWords::of(merge.face), topologyFaceKind, {}};
        std::vector<FaceId> inputs = merge.replaced;
        std::sort(inputs.begin(), inputs.end());
        for (const FaceId& old : inputs) replacement.sources.push_back({IdentityWords::of(old), topologyFaceKind});
        replacements.push_back(std::move(replacement));
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const TopologyReplacement& a, const TopologyReplacement& b) { return a.newId < b.newId; });
    return replacements;
}

void installFaceMerges(SolidUnionResult& result, std::shared_ptr<const Brep> brep,
                       std::span<const ConsolidatedFace> merges, bool resortOrigins) {
    std::map<FaceId, FaceId> mergedInto;
    for (const ConsolidatedFace& merge : merges) {
        for (const FaceId& old : merge.replaced) mergedInto[old] = merge.face;
        EntityMerge record{merge.face, {}};
        for (const FaceId& old : merge.replaced) record.replaced.emplace_back(old);
        std::sort(record.replaced.begin(), record.replaced.end());
        result.faceMerges.push_back(std::move(record));
    }
    for (ResultFaceSource& origin : result.faceSources) {
        auto found = mergedInto.find(origin.resultFace);
        if (found != mergedInto.end()) origin.resultFace = found->second;
    }
    if (resortOrigins) {
        std::sort(result.faceSources.begin(), result.faceSources.end());
        result.faceSources.erase(std::unique(result.faceSources.begin(), result.faceSources.end()),
                                 result.faceSources.end());
    }
    result.replaceTopologySources(*brep, faceMergeReplacements(merges));
    result.brep = std::move(brep);
}

SolidUnionResult runConsolidationPass(SolidUnionResult result, const ConsolidationTexts& texts,
                                      const std::function<void(SolidUnionResult&)>& merge) {
    if (!solidUnionCanGoOn(result)) return result;
    try {
        merge(result);
        return result;
    } catch (const ConsolidationFailure& failure) {
        const std::string text = failure.what();
        if (text == consolidationCancelledText) return cancelledSolidUnion();
        if (text == consolidationBudgetText) return consolidationFailureResult(unionBudgetCode, texts.budgetMessage);
        if (texts.keepInputOnFailure) return result;
        return consolidationFailureResult(texts.failureCode, text);
    } catch (const std::exception& error) {
        if (texts.keepInputOnFailure) return result;
        return consolidationFailureResult(texts.failureCode, error.what());
    }
}

}  // namespace morvi::topology
