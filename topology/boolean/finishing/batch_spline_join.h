#pragma once

// Joining chains of clamped B-spline edges in one working copy of a B-rep
// with incremental indexes, and building one new B-rep at the end instead of
// one per join.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "topology/boolean/finishing/collinear_chain_discovery.h"
#include "topology/boolean/finishing/collinear_chain_merge.h"
#include "topology/boolean/finishing/consolidation_frame.h"

namespace morvi::topology {

struct LoopOwnerRecord {
    FaceId face;
    SurfaceId surface;
};

// The working state of one stage: the tables, indexes by identity (first
// record of a repeated identity wins), the face-owned uses and the incidence
// of every edge, and the vertices still to examine.
struct CollinearConsolidationState {
    // Throws ConsolidationFailure "Collinear consolidation found ambiguous
    // loop ownership" or "Collinear consolidation found a missing edge use",
    // std::out_of_range for a loop's edge missing from the edge table.
    explicit CollinearConsolidationState(const Brep& brep);

    BrepStorage storage;
    std::map<CurveId, std::uint64_t> curveIndex;
    std::map<EdgeId, std::uint64_t> edgeIndex;
    std::map<EdgeUseId, std::uint64_t> edgeUseIndex;
    std::map<LoopId, std::uint64_t> loopIndex;
    std::map<EdgeId, std::vector<std::uint64_t>> edgePCurves;
    std::map<LoopId, LoopOwnerRecord> loopOwners;
    EdgeOccurrenceMap edgeOccurrences;
    std::map<VertexId, std::set<EdgeId>> vertexEdges;
    std::set<VertexId> worklist;
    bool changed = false;
};

// The edge's uses with their positions in the loops' current lists, sorted
// by (loop index, position). std::out_of_range for an unknown edge or loop.
[[nodiscard]] std::vector<EdgeLoopOccurrence> currentEdgeOccurrences(const CollinearConsolidationState& state,
                                                                     const EdgeId& edge);

// The edge's p-curves in the working tables by surface and occurrence.
[[nodiscard]] EdgePCurveMap edgePCurvesBySurface(const CollinearConsolidationState& state, const EdgeId& edge);

[[nodiscard]] bool isClampedSplinePiece(const SplinePiece& piece) noexcept;
[[nodiscard]] bool isClampedSplinePiece(const ParameterSplinePiece& piece) noexcept;

// The use's start and end vertex in its loop's direction. Throws
// ConsolidationFailure "Collinear chain references a missing edge".
[[nodiscard]] std::pair<VertexId, VertexId> edgeUseEndVertices(const CollinearConsolidationState& state,
                                                               const EdgeUseId& use);

// The spline chain tests at `vertex`, read from the state.
[[nodiscard]] std::optional<CollinearChain> findSplineJoinInState(const CollinearConsolidationState& state,
                                                                  const VertexId& vertex, double linearTolerance,
                                                                  const std::set<VertexId>& skippedVertices);

struct StateJoin {
    EdgeId merged;
    EdgeId first;
    EdgeId second;
};

// Joins the chain inside the state; every check and identity comes before
// the first change, so a refusal (ConsolidationFailure) leaves the state as
// it was.
StateJoin joinSplineChainInState(CollinearConsolidationState& state, const CollinearChain& chain,
                                 ResultIdSequence& ids);

// What the stage shares with the pass run that calls it.
struct BatchSplineJoinRun {
    SolidUnionResult& result;
    ResultIdSequence& ids;
    ConsolidationBudget& budget;
    std::set<VertexId>& skippedVertices;
    double linearTolerance = 0.0;
};

// Joins every spline chain of `current`; returns the one rebuilt B-rep (its
// provenance handed over in one step) or `current` itself when nothing was
// joined. One work unit per join, refusal and final sweep.
[[nodiscard]] std::shared_ptr<const Brep> runBatchSplineJoinStage(std::shared_ptr<const Brep> current,
                                                                  BatchSplineJoinRun& run);

}  // namespace morvi::topology
