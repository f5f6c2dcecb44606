#pragma once

// Grouping the charts of a certified cover into branches: sets of charts
// proven to lie on one connected piece of the intersection curve.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;

struct ChartContact {
    std::uint64_t first = 0;         // lower chart index
    std::uint64_t second = 0;        // higher chart index
    SurfaceIntersectionChart chart;  // the certified chart joining them
};

struct IntersectionBranchConnection {
    // Re-certified, sorted and deduplicated; every index below refers here.
    std::vector<SurfaceIntersectionChart> charts;
    std::vector<ChartContact> contacts;
    // Ascending indices per branch; branches in ascending representative order.
    std::vector<std::vector<std::uint64_t>> branches;
    std::string code;
    std::string message;

    bool ready() const { return code == "intersection_branches_connected"; }
};

struct ChartSeparationProbe {
    bool separated = false;
    SurfaceIntersectionChart chart;  // a certified point of contact, or the empty chart
};

// Never throws: every failure is a code and a message with empty containers.
IntersectionBranchConnection connectIntersectionCharts(const AnalyticSurface& firstSurface,
                                                       const AnalyticSurface& secondSurface,
                                                       std::span<const SurfaceIntersectionChart> inputCharts,
                                                       std::uint64_t chartBudget, std::function<bool()> cancel);

// Refines `source` over the axis range it shares with `target` and reports
// whether the branch misses the target's box there.
ChartSeparationProbe probeChartSeparation(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                          const SurfaceIntersectionChart& source,
                                          const SurfaceIntersectionChart& target, const std::function<bool()>& cancel);

// Breadth-first bisection of the shared axis range until a certified
// refinement of `source` lies inside the target's box; the empty chart when
// none is found within 64 refinements.
SurfaceIntersectionChart searchChartConnection(const AnalyticSurface& firstSurface,
                                               const AnalyticSurface& secondSurface,
                                               const SurfaceIntersectionChart& source,
                                               const SurfaceIntersectionChart& target,
                                               const std::function<bool()>& cancel);

}  // namespace morvi::geometry
