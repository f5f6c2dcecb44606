#include "topology/trims/face_trim_resolution.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <string>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/trims/edge_pcurves.h"
#include "topology/trims/face_trim_resolution_state.h"

namespace morvi::topology {
namespace {

using geometry::WorkBudget;

[[noreturn]] void stopFaceTrimWork(geometry::WorkStop stop) {
    if (stop == geometry::WorkStop::cancelled)
        throw Failure("trim_cancelled", "Native face trim preparation cancelled");
    throw Failure("trim_budget", "Native face trim preparation work budget exceeded");
}

// The budget is checked before the cancel callback is asked.
constexpr geometry::WorkBudgetRules faceTrimWorkRules{.cancelCheck = geometry::WorkBudgetRules::CancelCheck::afterLimit,
                                                      .onStop = stopFaceTrimWork};

bool validBudget(double value) { return std::isfinite(value) && value >= 0.0; }

std::string missingPCurveSentence(const geometry::AnalyticSurface& surface, const geometry::AnalyticCurve& curve,
                                  const FaceId& face) {
    return "Face needs an authoritative p-curve for this native trim family (surface " +
           std::to_string(static_cast<unsigned>(surface.kind())) + ", curve " +
           std::to_string(static_cast<unsigned>(curve.kind())) + ", face " + std::to_string(face.value()) + ")";
}

struct ChosenPCurve {
    geometry::ParametricCurve curve;
    geometry::ParameterDomain range;
    std::optional<PCurveId> stored;
    std::optional<std::uint64_t> branch;
};

std::optional<ChosenPCurve> derivedPCurve(const geometry::AnalyticSurface& surface,
                                          const geometry::AnalyticCurve& curve, bool sameSense,
                                          const std::optional<geometry::ParameterPoint2>& previousEnd,
                                          double projectionErrorBudget) {
    std::optional<geometry::ParametricCurve> derived;
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
        derived = planarPCurve(curve, *plane);
    } else if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
        derived = cylindricalPCurve(curve, *cylinder, sameSense, previousEnd, projectionErrorBudget);
    }
    if (!derived) return std::nullopt;
    return ChosenPCurve{std::move(*derived), curve.domain(), std::nullopt, std::nullopt};
}

// The face's p-curve lists built by scanning the p-curve table, charging one
// unit per record.
class ScannedPCurves {
public:
    ScannedPCurves(const Brep& brep, const SurfaceId& surface, WorkBudget& work) {
        for (const PCurve& pcurve : brep.storage.pCurves) {
            work.charge();
            if (pcurve.surface == surface) lists_[pcurve.edge].push_back(&pcurve);
        }
        for (auto& [edge, list] : lists_) {
            std::sort(list.begin(), list.end(),
                      [](const PCurve* a, const PCurve* b) { return a->occurrence < b->occurrence; });
            for (std::size_t i = 1; i < list.size(); ++i) {
                if (list[i - 1]->occurrence == list[i]->occurrence)
                    throw Failure("face_trim_invalid", "Duplicate native p-curve branch index");
            }
        }
    }
    const std::vector<const PCurve*>* find(const EdgeId& edge) const {
        const auto it = lists_.find(edge);
        return it == lists_.end() ? nullptr : &it->second;
    }

private:
    std::map<EdgeId, std::vector<const PCurve*>> lists_;
};

struct PCurveLookup {
    const ScannedPCurves* scanned = nullptr;
    const NativePCurveIndex* index = nullptr;
    SurfaceId surface;

    const std::vector<const PCurve*>* find(const EdgeId& edge) const {
        return scanned != nullptr ? scanned->find(edge) : index->find(surface, edge);
    }
};

void buildLoop(FaceTrimResolution& state, const FaceBound& bound, const Loop& loop,
               const std::map<EdgeUseId, std::uint64_t>& indexOf, const PCurveLookup& pcurves, const FaceId& faceId) {
    geometry::NativeTrimLoop trimLoop;
    trimLoop.inner = bound.role == FaceBoundRole::inner;
    std::map<EdgeId, std::uint64_t> usesSoFar;
    std::optional<geometry::ParameterPoint2> previousEnd;
    for (const EdgeUseId& useId : loop.edgeUses) {
        state.work.charge();
        const EdgeUse* use = state.brep.findEdgeUse(useId);
        const Edge* edge = use != nullptr ? state.brep.findEdge(use->edge) : nullptr;
        const geometry::AnalyticCurve* curve = edge != nullptr ? state.brep.findCurve(edge->curve) : nullptr;
        if (curve == nullptr) throw Failure("face_trim_invalid", "Trim occurrence references missing native geometry");
        const std::uint64_t k = usesSoFar[edge->id]++;
        const bool sameSense = edge->sameSense == use->orientation;

        std::optional<ChosenPCurve> chosen;
        if (const std::vector<const PCurve*>* stored = pcurves.find(edge->id)) {
            if (k >= stored->size()) throw Failure("face_trim_branch", "Missing periodic p-curve occurrence");
            const PCurve& pcurve = *(*stored)[k];
            chosen = ChosenPCurve{pcurve.curve, pcurve.curve.domain(), pcurve.id, pcurve.occurrence};
        } else {
            chosen = derivedPCurve(state.surface, *curve, sameSense, previousEnd, state.projectionErrorBudget);
        }
        if (!chosen) throw Failure("face_trim_missing", missingPCurveSentence(state.surface, *curve, faceId));

        const std::uint64_t index = indexOf.at(useId);
        geometry::NativeTrimOccurrence occurrence{index, std::move(chosen->curve), chosen->range.lower,
                                                  chosen->range.upper, sameSense};
        previousEnd = occurrence.curve.evaluate(occurrence.endParameter()).point;
        state.sourcePosition[index] = state.trims.sources.size();
        state.trims.sources.push_back(
            NativeTrimOccurrenceSource{index, useId, edge->id, chosen->stored, 0, 0, chosen->branch, std::nullopt});
        trimLoop.occurrences.push_back(std::move(occurrence));
    }
    if (!bound.orientation) {
        std::reverse(trimLoop.occurrences.begin(), trimLoop.occurrences.end());
        for (geometry::NativeTrimOccurrence& occurrence : trimLoop.occurrences)
            occurrence.sameSense = !occurrence.sameSense;
    }
    if (geometry::geometryRevisionInForce()) connectPoleGaps(state, trimLoop);

    const std::size_t n = trimLoop.occurrences.size();
    for (std::size_t i = 0; i < n; ++i) {
        state.work.charge();
        const geometry::NativeTrimOccurrence& current = trimLoop.occurrences[i];
        const geometry::NativeTrimOccurrence& previous = trimLoop.occurrences[(i + n - 1) % n];
        const geometry::NativeTrimOccurrence& next = trimLoop.occurrences[(i + 1) % n];
        const VertexId start = occurrenceVertex(state, current, true);
        const VertexId end = occurrenceVertex(state, previous, false);
        if (!(start == end) || state.brep.findVertex(start) == nullptr)
            throw Failure("face_trim_junction",
                          "Native face trim occurrences have incompatible physical endpoint identities");
        NativeTrimOccurrenceSource& source = state.trims.sources[state.sourcePosition.at(current.index)];
        source.startJunction = current.index;
        source.endJunction = next.index;
        state.trims.junctions.push_back({current.index, start, previous.index, current.index});
    }
    state.trims.loops.push_back(std::move(trimLoop));
    state.trims.bounds.push_back(bound.id);
}

void resolveInto(NativeFaceTrims& trims, const Brep& brep, const FaceId& faceId, std::uint64_t occurrenceBudget,
                 WorkBudget& work, double projectionErrorBudget, double junctionGap, double junctionTolerance,
                 const NativePCurveIndex* index) {
    work.charge();
    if (!validBudget(junctionGap) || !validBudget(junctionTolerance))
        throw Failure("face_trim_invalid", "Invalid native junction gap budget");
    if (!validBudget(projectionErrorBudget))
        throw Failure("face_trim_invalid", "Invalid native projection error budget");
    const Face* face = brep.findFace(faceId);
    if (occurrenceBudget == 0 || face == nullptr)
        throw Failure("face_trim_invalid", "Missing native face or invalid occurrence budget");
    const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
    if (surface == nullptr) throw Failure("face_trim_invalid", "Face references a missing supporting surface");

    std::vector<std::pair<const FaceBound*, const Loop*>> bounds;
    std::set<EdgeUseId> edgeUses;
    for (const FaceBoundId& boundId : face->bounds) {
        work.charge();
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) throw Failure("face_trim_invalid", "Face references a missing native bound or loop");
        for (const EdgeUseId& use : loop->edgeUses) {
            if (!edgeUses.insert(use).second) throw Failure("face_trim_invalid", "Repeated native edge-use identity");
            if (edgeUses.size() > occurrenceBudget)
                throw Failure("trim_budget", "Native face trim occurrence budget exceeded");
        }
        bounds.emplace_back(bound, loop);
    }
    std::map<EdgeUseId, std::uint64_t> indexOf;
    std::uint64_t rank = 0;
    for (const EdgeUseId& use : edgeUses) indexOf.emplace(use, ++rank);

    std::optional<ScannedPCurves> scanned;
    PCurveLookup lookup{nullptr, index, face->surface};
    if (index == nullptr) {
        scanned.emplace(brep, face->surface, work);
        lookup.scanned = &*scanned;
    } else {
        for (std::uint64_t i = 0; i < index->pcurveCount(); ++i) work.charge();
        if (index->hasDuplicateBranch(face->surface))
            throw Failure("face_trim_invalid", "Duplicate native p-curve branch index");
    }

    FaceTrimResolution state{
        brep,  *surface, work,    occurrenceBudget, projectionErrorBudget, junctionGap, junctionTolerance,
        trims, {},       rank + 1};
    for (const auto& [bound, loop] : bounds) {
        work.charge();
        buildLoop(state, *bound, *loop, indexOf, lookup, faceId);
    }
    work.charge();
    trims.code = nativeFaceTrimsReadyCode;
    trims.message = "Resolved native face trim occurrences";
}

NativeFaceTrims failed(std::string code, std::string message) {
    NativeFaceTrims result;
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

}  // namespace

NativePCurveIndex::NativePCurveIndex(const Brep& brep) : brep_(&brep), count_(brep.storage.pCurves.size()) {
    for (const PCurve& pcurve : brep.storage.pCurves) lists_[{pcurve.surface, pcurve.edge}].push_back(&pcurve);
    for (auto& [key, list] : lists_) {
        std::sort(list.begin(), list.end(),
                  [](const PCurve* a, const PCurve* b) { return a->occurrence < b->occurrence; });
        bool& duplicate = duplicates_[key.first];
        for (std::size_t i = 1; i < list.size(); ++i)
            duplicate = duplicate || list[i - 1]->occurrence == list[i]->occurrence;
    }
}

const std::vector<const PCurve*>* NativePCurveIndex::find(const SurfaceId& surface, const EdgeId& edge) const {
    const auto it = lists_.find({surface, edge});
    return it == lists_.end() ? nullptr : &it->second;
}

bool NativePCurveIndex::hasDuplicateBranch(const SurfaceId& surface) const {
    const auto it = duplicates_.find(surface);
    return it != duplicates_.end() && it->second;
}

NativeFaceTrims resolveNativeFaceTrims(const Brep& brep, const FaceId& face, std::uint64_t occurrenceBudget,
                                       std::function<bool()> cancel, std::uint64_t workBudget,
                                       double projectionErrorBudget, double junctionGap, double junctionTolerance,
                                       const NativePCurveIndex* index) {
    if (index != nullptr && index->brep() != &brep)
        return failed("face_trim_invalid", "P-curve index belongs to another B-rep");
    WorkBudget work(workBudget, std::move(cancel), faceTrimWorkRules);
    NativeFaceTrims trims;
    try {
        resolveInto(trims, brep, face, occurrenceBudget, work, projectionErrorBudget, junctionGap, junctionTolerance,
                    index);
        return trims;
    } catch (const Failure& failure) {
        return failed(failure.code, failure.what());
    } catch (const std::exception& error) {
        return failed("face_trim_invalid", error.what());
    }
}

}  // namespace morvi::topology
