#include "geometry/paths/intersection_atlas.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "geometry/enclosures/enclosure_cache.h"
#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/diagnostic_number.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/paths/intersection_curve_fit.h"
#include "geometry/paths/intersection_paths.h"
#include "geometry/primitives/bounding_box3.h"

namespace morvi::geometry {
namespace {

constexpr std::uint64_t kCoverageWorkLimit = 100000;

bool insideStrictly(const ParameterBox& inner, const ParameterBox& outer) {
    for (int k = 0; k < 4; ++k) {
        if (!(inner[k].lo > outer[k].lo && inner[k].hi < outer[k].hi)) return false;
    }
    return true;
}

void askCancel(const std::function<bool()>& cancel, const char* text) {
    if (cancel && cancel()) throw std::runtime_error(text);
}

[[noreturn]] void stopCoverage(WorkStop stop) {
    if (stop == WorkStop::cancelled) throw std::runtime_error("Intersection atlas coverage cancelled");
    throw std::runtime_error("Intersection atlas coverage budget exceeded");
}

SurfaceIntersectionChart refineOrThrow(const AnalyticSurface& first, const AnalyticSurface& second,
                                       const SurfaceIntersectionChart& chart, const PatchInterval& range,
                                       std::uint32_t iterations) {
    SurfaceIntersectionChart refined = refineIntersectionChart(first, second, chart, range, iterations);
    if (!refined.certified) throw std::runtime_error(refined.reason);
    return refined;
}

SurfaceIntersectionChart withAxisRange(SurfaceIntersectionChart chart, double a, double b) {
    chart.box[chart.graphAxis] = {std::min(a, b), std::max(a, b)};
    return chart;
}

struct AtlasWalk {
    std::vector<AtlasPiece> pieces;
    bool closed = false;
};

// The walk of one direction from the seed.
class AtlasTracer {
public:
    AtlasTracer(const AnalyticSurface& first, const AnalyticSurface& second,
                std::span<const SurfaceIntersectionChart> charts, std::uint64_t pieceBudget, PathCallState& state,
                const std::function<bool()>& cancel)
        : first_(first), second_(second), charts_(charts), pieceBudget_(pieceBudget), state_(state), cancel_(cancel) {}

    AtlasWalk trace(const IntersectionPathNode& seed, bool increasing) {
        AtlasWalk walk;
        std::set<std::pair<std::size_t, bool>> visited;
        IntersectionPathNode current = seed;
        std::size_t chartIndex = 0;
        bool direction = increasing;
        for (;;) {
            askCancel(cancel_, "Intersection atlas traversal cancelled");
            if (walk.pieces.size() >= pieceBudget_)
                throw std::runtime_error("Intersection atlas piece budget exceeded");
            const SurfaceIntersectionChart& chart = charts_[chartIndex];
            const std::uint32_t axis = chart.graphAxis;
            const double o = intervalMidpoint(current.box[axis]);
            const double g = direction ? chart.box[axis].hi : chart.box[axis].lo;
            const bool seedAhead =
                direction ? current.box[axis].hi < seed.box[axis].lo : current.box[axis].lo > seed.box[axis].hi;
            if (!walk.pieces.empty() && parameterBoxInside(seed.box, chart.box) && seedAhead) {
                walk.pieces.push_back(
                    {withAxisRange(chart, o, intervalMidpoint(seed.box[axis])), current, seed, direction});
                walk.closed = true;
                return walk;
            }
            if (!visited.insert({chartIndex, direction}).second) {
                throw std::runtime_error("Intersection atlas revisited an oriented chart before closure");
            }
            if (!(direction ? o < g : g < o))
                throw std::runtime_error("Intersection atlas transition does not advance");
            const SurfaceIntersectionChart root = refineOrThrow(first_, second_, chart, {g, g}, 48);
            const IntersectionPathNode next = makeIntersectionPathNode(first_, second_, root, state_.takeNodeId());
            walk.pieces.push_back({withAxisRange(chart, o, g), current, next, direction});

            bool taken = false;
            for (std::size_t c = 0; c < charts_.size() && !taken; ++c) {
                if (c == chartIndex) continue;
                const AtlasTransition transition =
                    findAtlasTransition(first_, second_, chart, charts_[c], root, direction);
                if (!transition.found) continue;
                const bool seen = visited.count({c, transition.increasing}) != 0;
                if (seen && !parameterBoxInside(seed.box, charts_[c].box)) continue;
                chartIndex = c;
                direction = transition.increasing;
                taken = true;
            }
            if (!taken) return walk;
            current = next;
        }
    }

private:
    const AnalyticSurface& first_;
    const AnalyticSurface& second_;
    std::span<const SurfaceIntersectionChart> charts_;
    std::uint64_t pieceBudget_;
    PathCallState& state_;
    const std::function<bool()>& cancel_;
};

std::vector<AtlasPiece> mergePieces(const AnalyticSurface& first, const AnalyticSurface& second,
                                    const std::vector<AtlasPiece>& pieces, const std::function<bool()>& cancel) {
    std::vector<AtlasPiece> merged;
    for (const AtlasPiece& piece : pieces) {
        askCancel(cancel, "Intersection atlas merging cancelled");
        bool absorbed = false;
        if (!merged.empty() && piece.start.id == merged.back().end.id) {
            AtlasPiece& last = merged.back();
            ParameterBox hullBox{};
            for (int k = 0; k < 4; ++k) hullBox[k] = hull(last.chart.box[k], piece.chart.box[k]);
            const std::uint32_t axes[5] = {piece.chart.graphAxis, 0, 1, 2, 3};
            for (std::uint32_t axis : axes) {
                askCancel(cancel, "Intersection atlas merging cancelled");
                const PatchInterval& s = last.start.box[axis];
                const PatchInterval& m = piece.start.box[axis];
                const PatchInterval& n = piece.end.box[axis];
                const bool increasing = s.hi < n.lo && s.lo <= m.lo && m.hi <= n.hi;
                const bool decreasing = s.lo > n.hi && m.lo >= n.lo && s.hi >= m.hi;
                if (!increasing && !decreasing) continue;
                SurfaceIntersectionChart graph =
                    certifyGraphChart(first, {hullBox[0], hullBox[1]}, second, {hullBox[2], hullBox[3]}, axis);
                if (!graph.certified) continue;
                const double sMid = intervalMidpoint(s);
                const double nMid = intervalMidpoint(n);
                graph.box[axis] = {std::min(sMid, nMid), std::max(sMid, nMid)};
                last.chart = std::move(graph);
                last.end = piece.end;
                last.forward = increasing;
                absorbed = true;
                break;
            }
        }
        if (!absorbed) merged.push_back(piece);
    }
    return merged;
}

bool isDegeneratePiece(const AtlasPiece& piece) {
    constexpr double kRelative = 1.4210854715202004e-14;  // 2^-46
    for (int k = 0; k < 4; ++k) {
        const double lower = std::min(piece.start.box[k].lo, piece.end.box[k].lo);
        const double upper = std::max(piece.start.box[k].hi, piece.end.box[k].hi);
        const double scale = std::max({1.0, std::fabs(lower), std::fabs(upper)});
        if (!(upper - lower <= scale * kRelative)) return false;
    }
    return true;
}

double roundedUpSize(const BoundingBox3& box) {
    const Point3& low = box.minimum();
    const Point3& high = box.maximum();
    const double dx = topology::nextAbove(high.x() - low.x());
    const double dy = topology::nextAbove(high.y() - low.y());
    const double dz = topology::nextAbove(high.z() - low.z());
    return topology::nextAbove(topology::nextAbove(dx + dy) + dz);
}

void prunePieces(const AnalyticSurface& first, const AnalyticSurface& second, std::vector<AtlasPiece>& pieces,
                 double tolerance) {
    std::size_t i = 0;
    while (i < pieces.size() && pieces.size() >= 2) {
        AtlasPiece& piece = pieces[i];
        if (!isDegeneratePiece(piece)) {
            ++i;
            continue;
        }
        const SurfaceIntersectionChart refined =
            refineIntersectionChart(first, second, piece.chart, piece.chart.box[piece.chart.graphAxis], 48);
        if (!refined.certified) {
            ++i;
            continue;
        }
        BoundingBox3 bounds = chartSpaceBounds(first, second, refined);
        bounds.include(piece.start.point);
        bounds.include(piece.end.point);
        if (!(roundedUpSize(bounds) <= tolerance / 16)) {
            ++i;
            continue;
        }
        if (i > 0) {
            pieces[i - 1].end = piece.end;
        } else {
            pieces[i + 1].start = piece.start;
        }
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::string describeBox(const ParameterBox& box) {
    std::string text;
    for (const PatchInterval& interval : box) {
        text += " [" + diagnosticNumber(interval.lo) + "," + diagnosticNumber(interval.hi) + "]";
    }
    return text;
}

double nodeDistance(const BoundingBox3& bounds, const Point3& p) {
    const double low[3] = {bounds.minimum().x(), bounds.minimum().y(), bounds.minimum().z()};
    const double high[3] = {bounds.maximum().x(), bounds.maximum().y(), bounds.maximum().z()};
    const double at[3] = {p.x(), p.y(), p.z()};
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double term = topology::nextAbove(std::max(std::fabs(high[c] - at[c]), std::fabs(low[c] - at[c])));
        sum = topology::nextAbove(sum + term);
    }
    return sum;
}

// Proves, range by range along the chart's axis, that every part of the
// chart's branch lies in a walked piece or within the coverage tolerance of a
// node inside the chart. Counts one poll per range into the slot.
void checkChartCoverage(const AnalyticSurface& first, const AnalyticSurface& second,
                        const SurfaceIntersectionChart& chart, const std::vector<AtlasPiece>& pieces,
                        double coverageTolerance, ItemSlot<NoItemResult>& slot) {
    const std::uint32_t axis = chart.graphAxis;
    std::vector<PatchInterval> stack{chart.box[axis]};
    while (!stack.empty()) {
        if (++slot.polls > kCoverageWorkLimit) return;
        const PatchInterval range = stack.back();
        stack.pop_back();
        const SurfaceIntersectionChart refined = refineOrThrow(first, second, chart, range, 16);
        const bool inPiece = std::any_of(pieces.begin(), pieces.end(), [&](const AtlasPiece& piece) {
            return parameterBoxInside(refined.box, piece.chart.box);
        });
        if (inPiece) continue;
        const BoundingBox3 bounds = chartSpaceBounds(first, second, refined);
        double nearest = 0.0;
        const IntersectionPathNode* nearestNode = nullptr;
        for (const AtlasPiece& piece : pieces) {
            for (const IntersectionPathNode* node : {&piece.start, &piece.end}) {
                const double d = nodeDistance(bounds, node->point);
                if (nearestNode == nullptr || d < nearest) {
                    nearest = d;
                    nearestNode = node;
                }
            }
        }
        if (nearestNode != nullptr && nearest <= coverageTolerance && parameterBoxInside(nearestNode->box, chart.box))
            continue;
        const double m = intervalMidpoint(range);
        if (m != range.lo && m != range.hi) {
            stack.push_back({m, range.hi});
            stack.push_back({range.lo, m});
            continue;
        }
        std::string text = "Intersection atlas leaves an uncovered native graph interval; axis " +
                           std::to_string(axis) + " range [" + diagnosticNumber(range.lo) + "," +
                           diagnosticNumber(range.hi) + "]; chart" + describeBox(chart.box) + "; traced " +
                           std::to_string(pieces.size()) + " pieces";
        if (nearestNode != nullptr) {
            text += "; nearest endpoint distance " + diagnosticNumber(nearest) + describeBox(nearestNode->box);
        }
        throw std::runtime_error(text);
    }
}

void checkAtlasCoverage(const AnalyticSurface& first, const AnalyticSurface& second,
                        std::span<const SurfaceIntersectionChart> charts, const std::vector<AtlasPiece>& pieces,
                        double coverageTolerance, const std::function<bool()>& cancel) {
    std::vector<ItemSlot<NoItemResult>> slots(charts.size());
    parallelFor(charts.size(), [&](std::uint64_t i) {
        try {
            // Every range re-certifies the whole chart before narrowing it.
            const SurfaceEnclosureCacheScope memo(first, second);
            checkChartCoverage(first, second, charts[i], pieces, coverageTolerance, slots[i]);
        } catch (...) {
            slots[i].failure = std::current_exception();
        }
    });
    WorkBudget work(kCoverageWorkLimit, &cancel, {.onStop = stopCoverage});
    for (const ItemSlot<NoItemResult>& slot : slots) {
        for (std::uint64_t p = 0; p < slot.polls; ++p) work.charge();
        if (slot.failure) std::rethrow_exception(slot.failure);
    }
}

}  // namespace

AtlasTransition findAtlasTransition(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                    const SurfaceIntersectionChart& current, const SurfaceIntersectionChart& candidate,
                                    const SurfaceIntersectionChart& root, bool increasing) {
    const bool inForce = geometryRevisionInForce();
    if (!(inForce ? parameterBoxInside(root.box, candidate.box) : insideStrictly(root.box, candidate.box))) return {};
    const std::uint32_t e = candidate.graphAxis;
    const double rl = root.box[e].lo;
    const double rh = root.box[e].hi;
    if (inForce && current.graphAxis == candidate.graphAxis) {
        const bool reaches = increasing ? candidate.box[e].hi > rh : candidate.box[e].lo < rl;
        if (reaches) return {true, increasing};
        return {};
    }
    const double lower = current.box[current.graphAxis].lo;
    const double upper = current.box[current.graphAxis].hi;
    for (int i = 2; i <= 23; ++i) {
        const double h = std::ldexp(upper - lower, -i);
        const PatchInterval probe = increasing ? PatchInterval{upper - h, upper} : PatchInterval{lower, lower + h};
        const SurfaceIntersectionChart near = refineIntersectionChart(firstSurface, secondSurface, current, probe, 24);
        if (!near.certified || !parameterBoxInside(near.box, candidate.box)) continue;
        const double inner = increasing ? upper - h : lower + h;
        const SurfaceIntersectionChart point =
            refineIntersectionChart(firstSurface, secondSurface, current, {inner, inner}, 32);
        if (!point.certified) continue;
        const double pl = point.box[e].lo;
        const double ph = point.box[e].hi;
        if (rl > ph && (!inForce || rh < candidate.box[e].hi)) return {true, true};
        if (pl > rh && (!inForce || rl > candidate.box[e].lo)) return {true, false};
    }
    return {};
}

OrderedIntersectionPath reconstructAtlas(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                         std::span<const SurfaceIntersectionChart> charts, double tolerance,
                                         const CurveIdSource& curveIds, const IntersectionPathLimits& limits,
                                         PathCallState& state, const std::function<bool()>& cancel) {
    const SurfaceIntersectionChart& seedChart = charts.front();
    const double m = intervalMidpoint(seedChart.box[seedChart.graphAxis]);
    const SurfaceIntersectionChart seedRoot = refineOrThrow(firstSurface, secondSurface, seedChart, {m, m}, 48);
    const IntersectionPathNode seed =
        makeIntersectionPathNode(firstSurface, secondSurface, seedRoot, state.takeNodeId());

    AtlasTracer tracer(firstSurface, secondSurface, charts, limits.segmentBudget, state, cancel);
    AtlasWalk up = tracer.trace(seed, true);
    std::vector<AtlasPiece> pieces;
    if (up.closed) {
        pieces = std::move(up.pieces);
    } else {
        AtlasWalk down = tracer.trace(seed, false);
        if (down.closed) throw std::runtime_error("Intersection atlas closure disagrees between directions");
        for (auto piece = down.pieces.rbegin(); piece != down.pieces.rend(); ++piece) {
            pieces.push_back({piece->chart, piece->end, piece->start, !piece->forward});
        }
        pieces.insert(pieces.end(), up.pieces.begin(), up.pieces.end());
    }
    if (pieces.size() > limits.segmentBudget) throw std::runtime_error("Intersection atlas piece budget exceeded");
    if (geometryRevisionInForce()) {
        pieces = mergePieces(firstSurface, secondSurface, pieces, cancel);
        prunePieces(firstSurface, secondSurface, pieces, tolerance);
    }
    checkAtlasCoverage(firstSurface, secondSurface, charts, pieces, tolerance * 0.25, cancel);

    OrderedIntersectionPath path;
    path.graphAxis = 4;
    path.closed = up.closed;
    path.nodes.push_back(pieces.front().start);
    std::vector<CurveId> ids;
    for (std::size_t i = 0; i < pieces.size(); ++i) ids.push_back(takeCurveId(curveIds, state.curveIds));

    std::vector<ItemSlot<IntersectionCurveFit>> slots(pieces.size());
    const IntersectionFitLimits fitLimits = limits.fit;
    parallelFor(pieces.size(), [&](std::uint64_t i) {
        ItemSlot<IntersectionCurveFit>& slot = slots[i];
        try {
            slot.result = fitIntersectionCurve(firstSurface, secondSurface, pieces[i].chart, ids[i],
                                               pathFitTolerance(tolerance), fitLimits, slot.countingStub());
        } catch (...) {
            slot.failure = std::current_exception();
        }
    });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        askCancel(cancel, "Intersection atlas fitting cancelled");
        if (replayItemSlot(slots[i], cancel)) throw std::runtime_error("Intersection curve fit cancelled");
        IntersectionCurveFit& fit = *slots[i].result;
        if (!fit.curve) throw std::runtime_error(fit.message);
        PairedIntersectionCurve curve = std::move(*fit.curve);
        const AtlasPiece& piece = pieces[i];
        const IntersectionPathNode& lowEnd = piece.forward ? piece.start : piece.end;
        const IntersectionPathNode& highEnd = piece.forward ? piece.end : piece.start;
        adjustSharedEndpoints(curve, firstSurface, secondSurface, lowEnd, highEnd, tolerance);
        path.segments.push_back({piece.start.id, piece.end.id, piece.chart, std::move(curve), piece.forward});
        path.nodes.push_back(piece.end);
    }
    return path;
}

}  // namespace morvi::geometry
