#include "topology/boolean/finishing/collinear_edge_consolidation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/finishing/batch_spline_join.h"
#include "topology/boolean/finishing/collinear_chain_discovery.h"
#include "topology/boolean/finishing/collinear_chain_merge.h"
#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

constexpr ConsolidationTexts collinearTexts{
    "Collinear consolidation requires a validated Boolean result",
    "Collinear consolidation found an invalid ID",
    "Collinear consolidation requires one result ID namespace",
    "Collinear consolidation exhausted result IDs",
    "Collinear consolidated result failed validation",
    "Collinear edge consolidation exceeded its work budget",
    "union_edge_consolidation",
    false,
};

// The identity scan while the vertex scope is set: the seam code hands over
// B-reps that mix the operands' namespaces, so the first body's namespace is
// the one new identities continue and the others are passed over.
ResultIdSequence scanScopedResultIds(const Brep& brep) {
    const BrepStorage& s = brep.storage;
    std::uint64_t idNamespace = 0;
    std::uint64_t largest = 0;
    if (!s.bodies.empty()) idNamespace = s.bodies.front().id.namespaceWord();
    auto visit = [&](const auto& id) {
        if (id.namespaceWord() == 0 || id.value() == 0) throw ConsolidationFailure(collinearTexts.invalidId);
        if (idNamespace == 0) idNamespace = id.namespaceWord();
        if (id.namespaceWord() == idNamespace) largest = std::max(largest, id.value());
    };
    for (const auto& r : s.curves) visit(r.id());
    for (const auto& r : s.surfaces) visit(r.id());
    for (const auto& r : s.vertices) visit(r.id);
    for (const auto& r : s.edges) visit(r.id);
    for (const auto& r : s.edgeUses) visit(r.id);
    for (const auto& r : s.pCurves) visit(r.id);
    for (const auto& r : s.loops) visit(r.id);
    for (const auto& r : s.faceBounds) visit(r.id);
    for (const auto& r : s.faces) visit(r.id);
    for (const auto& r : s.shells) visit(r.id);
    for (const auto& r : s.bodies) visit(r.id);
    return ResultIdSequence(idNamespace, largest, collinearTexts.exhausted);
}

void sortMergedEdges(SolidUnionResult& result) {
    std::stable_sort(result.edgeMerges.begin(), result.edgeMerges.end(),
                     [](const EntityMerge& a, const EntityMerge& b) { return a.replaced < b.replaced; });
}

class CollinearRun {
public:
    CollinearRun(SolidUnionResult& result, const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                 const std::function<bool()>& cancel, bool circularArcs, bool splines, bool deferValidation)
        : result_(result),
          policy_(policy),
          budget_(cancel, limits),
          circular_(circularArcs),
          splines_(splines),
          defer_(deferValidation) {}

    // False when the deferred final check failed and the run must be redone
    // with every join validated.
    bool execute() {
        const std::shared_ptr<const Brep> input = result_.brep;
        if (!validateBrepWithCache(*input, policy_, cache_).valid)
            throw ConsolidationFailure(collinearTexts.invalidInput);
        ResultIdSequence ids =
            collinearVertexScope() != nullptr ? scanScopedResultIds(*input) : scanResultIds(*input, collinearTexts);
        std::shared_ptr<const Brep> current = input;
        if (splines_ && defer_) {
            BatchSplineJoinRun stage{result_, ids, budget_, skipped_, policy_.tolerance.linear};
            current = runBatchSplineJoinStage(current, stage);
        } else {
            current = searchAndMerge(current, ids);
        }
        if (defer_ && current != input && !validateBrepWithCache(*current, policy_, cache_).valid) return false;
        sortMergedEdges(result_);
        result_.brep = std::move(current);
        return true;
    }

private:
    std::optional<CollinearChain> search(const Brep& brep) const {
        const double linear = policy_.tolerance.linear;
        const double angular = policy_.tolerance.angular;
        if (splines_) return findSplineChain(brep, linear, skipped_);
        if (circular_) return findCircleChain(brep, linear, angular);
        return findLineChain(brep, angular);
    }

    std::shared_ptr<const Brep> searchAndMerge(std::shared_ptr<const Brep> current, ResultIdSequence& ids) {
        for (;;) {
            budget_.charge(1);
            const std::optional<CollinearChain> chain = search(*current);
            if (!chain) return current;
            std::optional<ChainMergeResult> merged;
            try {
                merged = mergeCollinearChain(*current, *chain, policy_, cache_, ids, circular_, splines_, !defer_);
            } catch (const ConsolidationFailure& failure) {
                if (splines_) {
                    skipped_.insert(chain->sharedVertex);
                    continue;
                }
                const std::string text = failure.what();
                if (text == consolidationCancelledText || text == consolidationBudgetText) throw;
                return current;
            }
            const EdgeId replaced[] = {merged->firstEdge, merged->secondEdge};
            const TopologyReplacement replacement{IdentityWords::of(merged->mergedEdge),
                                                  topologyEdgeKind,
                                                  {{IdentityWords::of(replaced[0]), topologyEdgeKind},
                                                   {IdentityWords::of(replaced[1]), topologyEdgeKind}}};
            result_.replaceTopologySources(*merged->brep, std::span<const TopologyReplacement>(&replacement, 1));
            recordMergedEdge(result_, merged->mergedEdge, replaced);
            current = std::move(merged->brep);
        }
    }

    SolidUnionResult& result_;
    const BrepValidationPolicy& policy_;
    ConsolidationBudget budget_;
    BrepValidationCache cache_;
    bool circular_;
    bool splines_;
    bool defer_;
    std::set<VertexId> skipped_;
};

}  // namespace

SolidUnionResult runCollinearConsolidation(SolidUnionResult result, BrepValidationPolicy policy,
                                           SolidUnionLimits limits, std::function<bool()> cancel, bool circularArcs,
                                           bool splines, bool deferValidation) {
    if (!solidUnionCanGoOn(result)) return result;
    std::optional<SolidUnionResult> pristine;
    if (deferValidation) pristine = result;
    bool redo = false;
    SolidUnionResult finished = runConsolidationPass(std::move(result), collinearTexts, [&](SolidUnionResult& r) {
        CollinearRun run(r, policy, limits, cancel, circularArcs, splines, deferValidation);
        redo = !run.execute();
    });
    if (!redo) return finished;
    return runCollinearConsolidation(std::move(*pristine), std::move(policy), limits, std::move(cancel), circularArcs,
                                     splines, false);
}

SolidUnionResult consolidateCollinearEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                           SolidUnionLimits limits, std::function<bool()> cancel) {
    const bool defer = geometry::geometryRevisionAtLeast(geometry::kRevisionDeferredCollinearValidation);
    return runCollinearConsolidation(std::move(result), std::move(policy), limits, std::move(cancel), true, false,
                                     defer);
}

SolidUnionResult consolidateCollinearLineEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                               SolidUnionLimits limits, std::function<bool()> cancel) {
    return runCollinearConsolidation(std::move(result), std::move(policy), limits, std::move(cancel), false, false,
                                     false);
}

SolidUnionResult consolidateSplineEdges(SolidUnionResult result, BrepValidationPolicy policy, SolidUnionLimits limits,
                                        std::function<bool()> cancel) {
    const bool defer = geometry::geometryRevisionAtLeast(geometry::kRevisionBatchSplineJoin);
    return runCollinearConsolidation(std::move(result), std::move(policy), limits, std::move(cancel), false, true,
                                     defer);
}

SolidUnionResult consolidateCollinearEdgesInScope(SolidUnionResult result, const std::set<VertexId>* scope,
                                                  BrepValidationPolicy policy, SolidUnionLimits limits,
                                                  std::function<bool()> cancel) {
    const CollinearVertexScope scoped(scope);
    SolidUnionResult current = std::move(result);
    for (const bool circular : {true, false}) {
        SolidUnionResult run = runCollinearConsolidation(current, policy, limits, cancel, circular, false, false);
        if (run.code == unionCancelledCode || run.code == unionBudgetCode) return run;
        if (run.brep != nullptr) current = std::move(run);
    }
    return current;
}

void recordMergedEdge(SolidUnionResult& result, const EdgeId& merged, std::span<const EdgeId> replaced) {
    std::vector<ResultEntity> constituents;
    for (const EdgeId& edge : replaced) {
        const ResultEntity entity{edge};
        const auto earlier = std::find_if(result.edgeMerges.begin(), result.edgeMerges.end(),
                                          [&](const EntityMerge& m) { return m.merged == entity; });
        if (earlier == result.edgeMerges.end()) {
            constituents.push_back(entity);
            continue;
        }
        constituents.insert(constituents.end(), earlier->replaced.begin(), earlier->replaced.end());
        result.edgeMerges.erase(earlier);
    }
    std::sort(constituents.begin(), constituents.end());
    constituents.erase(std::unique(constituents.begin(), constituents.end()), constituents.end());
    result.edgeMerges.push_back({ResultEntity{merged}, std::move(constituents)});
}

}  // namespace morvi::topology
