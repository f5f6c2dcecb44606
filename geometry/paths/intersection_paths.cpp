#include "geometry/paths/intersection_paths.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/enclosures/enclosure_cache.h"
#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/cancel_latch.h"
#include "geometry/kernel/coded_failure.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "geometry/paths/chart_connection.h"
#include "geometry/paths/intersection_atlas.h"
#include "geometry/paths/intersection_curve_fit.h"
#include "geometry/paths/path_nodes.h"

namespace morvi::geometry {
namespace {

// A failure with its own code; everything else thrown while branches are
// processed becomes "intersection_path_failure".
class PathFailure : public CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

const char* const kReconstructionCancelledMessage = "Path reconstruction cancelled";

IntersectionPaths failedPaths(std::string code, std::string message) {
    IntersectionPaths result;
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

void requireNotCancelled(CancelLatch& latch) {
    if (latch()) throw PathFailure{"intersection_cancelled", kReconstructionCancelledMessage};
}

// The charts re-certified as graphs over one common axis, or none.
std::optional<std::pair<std::uint32_t, std::vector<SurfaceIntersectionChart>>> commonGraphAxis(
    const AnalyticSurface& first, const AnalyticSurface& second, const std::vector<SurfaceIntersectionChart>& charts) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::vector<SurfaceIntersectionChart> axisCharts;
        for (const SurfaceIntersectionChart& chart : charts) {
            SurfaceIntersectionChart graph =
                certifyGraphChart(first, chart.rectangle1(), second, chart.rectangle2(), k);
            if (!graph.certified) break;
            axisCharts.push_back(std::move(graph));
        }
        if (axisCharts.size() == charts.size()) return std::make_pair(k, std::move(axisCharts));
    }
    return std::nullopt;
}

std::vector<SurfaceIntersectionChart> monotonePieces(const AnalyticSurface& first, const AnalyticSurface& second,
                                                     const std::vector<SurfaceIntersectionChart>& axisCharts,
                                                     std::uint32_t axis) {
    std::vector<double> breakpoints;
    for (const SurfaceIntersectionChart& chart : axisCharts) {
        breakpoints.push_back(chart.box[axis].lo);
        breakpoints.push_back(chart.box[axis].hi);
    }
    std::sort(breakpoints.begin(), breakpoints.end());
    breakpoints.erase(std::unique(breakpoints.begin(), breakpoints.end()), breakpoints.end());

    std::vector<SurfaceIntersectionChart> pieces;
    for (std::size_t l = 1; l < breakpoints.size(); ++l) {
        const double lo = breakpoints[l - 1];
        const double hi = breakpoints[l];
        const auto holder = std::find_if(axisCharts.begin(), axisCharts.end(), [&](const SurfaceIntersectionChart& c) {
            return c.box[axis].lo <= lo && hi <= c.box[axis].hi;
        });
        if (holder == axisCharts.end()) {
            throw PathFailure{"intersection_path_gap", "Connected chart cover has an uncovered graph interval"};
        }
        SurfaceIntersectionChart candidate = *holder;
        candidate.box[axis] = {lo, hi};
        if (!pieces.empty() && pieces.back().box[axis].hi == lo && parameterBoxInside(pieces.back().box, holder->box)) {
            ParameterBox widened = pieces.back().box;
            widened[axis] = {widened[axis].lo, hi};
            SurfaceIntersectionChart merged =
                certifyGraphChart(first, {widened[0], widened[1]}, second, {widened[2], widened[3]}, axis);
            if (merged.certified) {
                pieces.back() = std::move(merged);
                continue;
            }
        }
        pieces.push_back(std::move(candidate));
    }
    return pieces;
}

SurfaceIntersectionChart pointRoot(const AnalyticSurface& first, const AnalyticSurface& second,
                                   const SurfaceIntersectionChart& piece, double x) {
    return refineIntersectionChart(first, second, piece, {x, x}, 48);
}

std::vector<IntersectionPathNode> monotoneNodes(const AnalyticSurface& first, const AnalyticSurface& second,
                                                const std::vector<SurfaceIntersectionChart>& pieces, std::uint32_t axis,
                                                PathCallState& state) {
    std::vector<IntersectionPathNode> nodes;
    const std::size_t n = pieces.size();
    for (std::size_t j = 0; j <= n; ++j) {
        const SurfaceIntersectionChart& before = pieces[j == 0 ? 0 : j - 1];
        const double x = j == 0 ? pieces[0].box[axis].lo : before.box[axis].hi;
        const SurfaceIntersectionChart root = pointRoot(first, second, before, x);
        if (!root.certified) throw PathFailure{"intersection_path_endpoint", root.reason};
        ParameterBox box = root.box;
        if (j > 0 && j < n) {
            const SurfaceIntersectionChart& after = pieces[j];
            const SurfaceIntersectionChart other = pointRoot(first, second, after, x);
            const bool joined = other.certified &&
                                (parameterBoxInside(root.box, after.box) || parameterBoxInside(other.box, before.box));
            if (!joined) {
                throw PathFailure{"intersection_path_unresolved_join",
                                  "Adjacent graph pieces do not certify a common endpoint"};
            }
            for (int k = 0; k < 4; ++k) {
                box[k] = clampTo(root.box[k], other.box[k]);
                if (box[k].lo > box[k].hi) {
                    throw PathFailure{"intersection_path_unresolved_join", "Endpoint root enclosures are disjoint"};
                }
            }
        }
        SurfaceIntersectionChart nodeChart = root;
        nodeChart.box = box;
        nodes.push_back(makeIntersectionPathNode(first, second, nodeChart, state.takeNodeId()));
    }
    return nodes;
}

struct RunContext {
    const AnalyticSurface& first;
    const AnalyticSurface& second;
    double tolerance;
    const CurveIdSource& curveIds;
    const IntersectionPathLimits& limits;
    CancelLatch& latch;
    PathCallState& state;
    std::uint64_t segmentsUsed = 0;
};

OrderedIntersectionPath monotonePath(RunContext& run, const std::vector<SurfaceIntersectionChart>& axisCharts,
                                     std::uint32_t axis) {
    std::vector<SurfaceIntersectionChart> pieces = monotonePieces(run.first, run.second, axisCharts, axis);
    if (pieces.size() + run.segmentsUsed > run.limits.segmentBudget) {
        throw PathFailure{"intersection_path_budget", "Native path segment budget exceeded"};
    }
    OrderedIntersectionPath path;
    path.graphAxis = axis;
    path.closed = false;
    if (pieces.empty()) {
        // Every chart is a single value of the axis: the branch is one point,
        // kept as a lone node rather than read past the end of the pieces.
        const SurfaceIntersectionChart root =
            pointRoot(run.first, run.second, axisCharts.front(), axisCharts.front().box[axis].lo);
        if (!root.certified) throw PathFailure{"intersection_path_endpoint", root.reason};
        path.nodes.push_back(makeIntersectionPathNode(run.first, run.second, root, run.state.takeNodeId()));
        return path;
    }
    path.nodes = monotoneNodes(run.first, run.second, pieces, axis, run.state);

    // Identities come from the calling thread before any fit starts.
    std::vector<CurveId> ids;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CurveId id = run.curveIds();
        if (!id.isValid() || run.state.curveIds.count(id) != 0) break;
        run.state.curveIds.insert(id);
        ids.push_back(id);
    }
    std::vector<ItemSlot<IntersectionCurveFit>> slots(ids.size());
    const double tolerance = run.tolerance;
    const IntersectionFitLimits fitLimits = run.limits.fit;
    parallelFor(ids.size(), [&](std::uint64_t i) {
        ItemSlot<IntersectionCurveFit>& slot = slots[i];
        try {
            slot.result = fitIntersectionCurve(run.first, run.second, pieces[i], ids[i], pathFitTolerance(tolerance),
                                               fitLimits, slot.countingStub());
        } catch (...) {
            slot.failure = std::current_exception();
        }
    });

    for (std::size_t i = 0; i < pieces.size(); ++i) {
        requireNotCancelled(run.latch);
        if (i >= ids.size()) {
            throw PathFailure{"intersection_path_identity", "Curve identities must be valid and unique"};
        }
        if (replayItemSlot(slots[i], run.latch.callback())) requireNotCancelled(run.latch);
        IntersectionCurveFit& fit = *slots[i].result;
        if (!fit.curve) throw PathFailure{fit.code, fit.message};
        PairedIntersectionCurve curve = std::move(*fit.curve);
        adjustSharedEndpoints(curve, run.first, run.second, path.nodes[i], path.nodes[i + 1], run.tolerance);
        path.segments.push_back({path.nodes[i].id, path.nodes[i + 1].id, pieces[i], std::move(curve), true});
    }
    return path;
}

IntersectionPaths reconstruct(const AnalyticSurface& first, const AnalyticSurface& second,
                              const SurfaceIntersectionCover& cover, double tolerance, const CurveIdSource& curveIds,
                              const IntersectionPathLimits& limits, CancelLatch& latch) {
    if (cover.charts.empty()) return failedPaths("intersection_paths_ready", "");
    IntersectionBranchConnection connection =
        connectIntersectionCharts(first, second, cover.charts, limits.chartBudget, latch.callback());
    if (!connection.ready()) return failedPaths(connection.code, connection.message);

    PathCallState state;
    state.coverNodeIds.assign(cover.nodes.size(), 0);
    RunContext run{first, second, tolerance, curveIds, limits, latch, state};
    IntersectionPaths result;
    for (const std::vector<std::uint64_t>& branch : connection.branches) {
        requireNotCancelled(latch);
        std::vector<SurfaceIntersectionChart> charts;
        charts.reserve(branch.size());
        for (std::uint64_t index : branch) charts.push_back(connection.charts[index]);
        auto graph = commonGraphAxis(first, second, charts);
        OrderedIntersectionPath path;
        if (graph) {
            path = monotonePath(run, graph->second, graph->first);
        } else {
            IntersectionPathLimits remaining = limits;
            remaining.segmentBudget =
                run.segmentsUsed >= limits.segmentBudget ? 0 : limits.segmentBudget - run.segmentsUsed;
            path = reconstructAtlas(first, second, charts, tolerance, curveIds, remaining, state, latch.callback());
        }
        attachNodeStubs(first, second, path, cover.nodes, state, curveIds, tolerance);
        run.segmentsUsed += path.segments.size();
        result.paths.push_back(std::move(path));
    }
    requireNotCancelled(latch);
    result.sharedNodes = std::move(state.sharedNodes);
    result.code = "intersection_paths_ready";
    result.message = "Complete monotone chart components reconstructed as shared native paths";
    return result;
}

}  // namespace

bool parameterBoxInside(const ParameterBox& inner, const ParameterBox& outer) {
    for (int k = 0; k < 4; ++k) {
        if (!(inner[k].lo >= outer[k].lo && inner[k].hi <= outer[k].hi)) return false;
    }
    return true;
}

double pathFitTolerance(double tolerance) {
    return tolerance * (geometryRevisionAtLeast(kRevisionQuarterFitTolerance) ? 0.25 : 0.5);
}

IntersectionPaths reconstructIntersectionPaths(const AnalyticSurface& firstSurface,
                                               const AnalyticSurface& secondSurface,
                                               const SurfaceIntersectionCover& cover, double tolerance,
                                               std::function<CurveId()> curveIds, IntersectionPathLimits limits,
                                               std::function<bool()> cancel) {
    if (!cover.complete() || !curveIds || !std::isfinite(tolerance) || !(tolerance > 0.0) || limits.chartBudget == 0 ||
        limits.segmentBudget == 0) {
        return failedPaths("intersection_paths_invalid", "A complete cover and positive limits are required");
    }
    CancelLatch latch(std::move(cancel));
    try {
        if (latch()) return failedPaths("intersection_cancelled", kReconstructionCancelledMessage);
        // Joins, nodes and the atlas walk refine the same charts again and again.
        const SurfaceEnclosureCacheScope memo(firstSurface, secondSurface);
        return reconstruct(firstSurface, secondSurface, cover, tolerance, curveIds, limits, latch);
    } catch (const PathFailure& failure) {
        return failedPaths(failure.code, failure.what());
    } catch (const std::exception& error) {
        if (latch.isSet()) return failedPaths("intersection_cancelled", kReconstructionCancelledMessage);
        return failedPaths("intersection_path_failure", error.what());
    }
}

}  // namespace morvi::geometry
