#include "geometry/paths/chart_connection.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <string>

#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/cancel_latch.h"

namespace morvi::geometry {
namespace {

struct AxisRange {
    double lo;
    double hi;
};

AxisRange sharedAxisRange(const SurfaceIntersectionChart& source, const SurfaceIntersectionChart& target) {
    const std::uint32_t axis = source.graphAxis;
    return {std::max(source.box[axis].lo, target.box[axis].lo), std::min(source.box[axis].hi, target.box[axis].hi)};
}

bool liesInside(const SurfaceIntersectionChart& refined, const SurfaceIntersectionChart& target) {
    for (int k = 0; k < 4; ++k) {
        if (!(refined.box[k].lo >= target.box[k].lo && refined.box[k].hi <= target.box[k].hi)) return false;
    }
    return true;
}

bool misses(const SurfaceIntersectionChart& refined, const SurfaceIntersectionChart& target) {
    for (int k = 0; k < 4; ++k) {
        if (refined.box[k].lo > target.box[k].hi || target.box[k].lo > refined.box[k].hi) return true;
    }
    return false;
}

// Midpoint of a range without overflow; NaN ends give their plain sum.
double rangeMidpoint(double c, double d) {
    constexpr double kHalfMax = 8.988465674311579e307;
    constexpr double kTwiceMinNormal = 4.450147717014403e-308;
    if (std::isnan(c) || std::isnan(d)) return c + d;
    if (std::fabs(c) <= kHalfMax && std::fabs(d) <= kHalfMax) return (c + d) * 0.5;
    if (std::fabs(c) < kTwiceMinNormal) return c + d * 0.5;
    if (std::fabs(d) < kTwiceMinNormal) return c * 0.5 + d;
    return c * 0.5 + d * 0.5;
}

// Lexicographic over the eight bounds; a NaN bound orders nothing.
bool boxLess(const SurfaceIntersectionChart& a, const SurfaceIntersectionChart& b) {
    for (int k = 0; k < 4; ++k) {
        if (a.box[k].lo < b.box[k].lo) return true;
        if (!(a.box[k].lo == b.box[k].lo)) return false;
        if (a.box[k].hi < b.box[k].hi) return true;
        if (!(a.box[k].hi == b.box[k].hi)) return false;
    }
    return false;
}

bool boxEqual(const SurfaceIntersectionChart& a, const SurfaceIntersectionChart& b) {
    for (int k = 0; k < 4; ++k) {
        if (!(a.box[k].lo == b.box[k].lo && a.box[k].hi == b.box[k].hi)) return false;
    }
    return true;
}

class DisjointSets {
public:
    explicit DisjointSets(std::size_t n) : parent_(n) {
        for (std::size_t k = 0; k < n; ++k) parent_[k] = k;
    }
    std::uint64_t find(std::uint64_t k) const {
        while (parent_[k] != k) k = parent_[k];
        return k;
    }
    // The set of the higher chart hangs below the set of the lower one.
    void unite(std::uint64_t lower, std::uint64_t higher) { parent_[find(higher)] = find(lower); }

private:
    std::vector<std::uint64_t> parent_;
};

IntersectionBranchConnection failed(std::string code, std::string message) {
    IntersectionBranchConnection result;
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

const char* const kConnectionCancelledMessage = "Branch connection cancelled";

IntersectionBranchConnection connect(const AnalyticSurface& first, const AnalyticSurface& second,
                                     std::span<const SurfaceIntersectionChart> inputCharts, CancelLatch& latch) {
    std::vector<SurfaceIntersectionChart> charts;
    charts.reserve(inputCharts.size());
    for (const SurfaceIntersectionChart& input : inputCharts) {
        if (latch()) return failed("intersection_cancelled", kConnectionCancelledMessage);
        SurfaceIntersectionChart recertified =
            certifyAnyGraphChart(first, input.rectangle1(), second, input.rectangle2());
        if (!recertified.certified) {
            return failed("intersection_uncertified_chart", "A local intersection chart could not be certified");
        }
        charts.push_back(std::move(recertified));
    }
    std::sort(charts.begin(), charts.end(), boxLess);
    charts.erase(std::unique(charts.begin(), charts.end(), boxEqual), charts.end());

    const std::function<bool()> latchCallback = latch.callback();
    const std::size_t n = charts.size();
    DisjointSets sets(n);
    std::vector<ChartContact> contacts;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> unresolved;
    for (std::uint64_t i = 0; i < n; ++i) {
        for (std::uint64_t j = i + 1; j < n; ++j) {
            if (latch()) return failed("intersection_cancelled", kConnectionCancelledMessage);
            if (sets.find(i) == sets.find(j)) continue;
            ParameterBox overlap{};
            bool meet = true;
            bool degenerate = false;
            for (int k = 0; k < 4; ++k) {
                overlap[k] = clampTo(charts[i].box[k], charts[j].box[k]);
                if (overlap[k].lo > overlap[k].hi) meet = false;
                if (overlap[k].lo == overlap[k].hi) degenerate = true;
            }
            if (!meet) continue;

            SurfaceIntersectionChart candidate;
            if (degenerate) {
                ChartSeparationProbe probe = probeChartSeparation(first, second, charts[i], charts[j], latchCallback);
                if (probe.separated) continue;
                if (probe.chart.certified) {
                    candidate = std::move(probe.chart);
                } else {
                    probe = probeChartSeparation(first, second, charts[j], charts[i], latchCallback);
                    if (probe.separated) continue;
                    candidate = std::move(probe.chart);
                }
            } else {
                candidate = certifyAnyGraphChart(first, {overlap[0], overlap[1]}, second, {overlap[2], overlap[3]});
            }
            if (!candidate.certified) {
                candidate = searchChartConnection(first, second, charts[i], charts[j], latchCallback);
                if (!candidate.certified)
                    candidate = searchChartConnection(first, second, charts[j], charts[i], latchCallback);
            }
            if (latch()) return failed("intersection_cancelled", kConnectionCancelledMessage);
            if (candidate.certified) {
                sets.unite(i, j);
                contacts.push_back({i, j, std::move(candidate)});
                continue;
            }
            if (!degenerate) {
                if (probeChartSeparation(first, second, charts[i], charts[j], latchCallback).separated) continue;
                if (probeChartSeparation(first, second, charts[j], charts[i], latchCallback).separated) continue;
            }
            unresolved.emplace_back(i, j);
        }
    }
    for (const auto& [i, j] : unresolved) {
        if (sets.find(i) != sets.find(j)) {
            return failed("intersection_unresolved_join", "Chart contact " + std::to_string(i) + "," +
                                                              std::to_string(j) + " has no certified connection path");
        }
    }
    std::map<std::uint64_t, std::vector<std::uint64_t>> byRepresentative;
    for (std::uint64_t k = 0; k < n; ++k) byRepresentative[sets.find(k)].push_back(k);

    IntersectionBranchConnection result;
    result.code = "intersection_branches_connected";
    result.message = "Certified connections within the supplied intersection chart cover";
    result.charts = std::move(charts);
    result.contacts = std::move(contacts);
    for (auto& entry : byRepresentative) result.branches.push_back(std::move(entry.second));
    return result;
}

}  // namespace

ChartSeparationProbe probeChartSeparation(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                          const SurfaceIntersectionChart& source,
                                          const SurfaceIntersectionChart& target, const std::function<bool()>& cancel) {
    const AxisRange range = sharedAxisRange(source, target);
    if (range.lo > range.hi) return {true, {}};
    if (cancel && cancel()) return {};
    SurfaceIntersectionChart refined =
        refineIntersectionChart(firstSurface, secondSurface, source, {range.lo, range.hi}, 32);
    if (!refined.certified) return {};
    if (misses(refined, target)) return {true, {}};
    if (liesInside(refined, target) && range.lo == range.hi) return {false, std::move(refined)};
    return {};
}

SurfaceIntersectionChart searchChartConnection(const AnalyticSurface& firstSurface,
                                               const AnalyticSurface& secondSurface,
                                               const SurfaceIntersectionChart& source,
                                               const SurfaceIntersectionChart& target,
                                               const std::function<bool()>& cancel) {
    const AxisRange shared = sharedAxisRange(source, target);
    if (!(shared.lo < shared.hi)) return {};
    std::deque<AxisRange> queue{shared};
    int refinements = 0;
    while (!queue.empty()) {
        if (refinements == 64) break;
        if (cancel && cancel()) return {};
        const AxisRange range = queue.front();
        queue.pop_front();
        SurfaceIntersectionChart refined =
            refineIntersectionChart(firstSurface, secondSurface, source, {range.lo, range.hi}, 12);
        ++refinements;
        if (!refined.certified) continue;
        if (liesInside(refined, target)) return refined;
        if (misses(refined, target)) continue;
        const double m = rangeMidpoint(range.lo, range.hi);
        if (m == range.lo || m == range.hi) continue;
        queue.push_back({range.lo, m});
        queue.push_back({m, range.hi});
    }
    return {};
}

IntersectionBranchConnection connectIntersectionCharts(const AnalyticSurface& firstSurface,
                                                       const AnalyticSurface& secondSurface,
                                                       std::span<const SurfaceIntersectionChart> inputCharts,
                                                       std::uint64_t chartBudget, std::function<bool()> cancel) {
    try {
        if (chartBudget == 0 || inputCharts.empty()) {
            return failed("intersection_invalid_charts",
                          "Branch connection requires a nonempty chart cover and positive limits");
        }
        if (inputCharts.size() > chartBudget) {
            return failed("intersection_chart_budget", "Intersection chart budget exceeded");
        }
        CancelLatch latch(std::move(cancel));
        return connect(firstSurface, secondSurface, inputCharts, latch);
    } catch (const std::exception& error) {
        return failed("intersection_connection_invalid", error.what());
    }
}

}  // namespace morvi::geometry
