#pragma once

// The interval graph operator: a parametric interval Newton step of the
// Krawczyk kind on S1(u1, v1) − S2(u2, v2) = 0 with one parameter left free.
// It proves a box empty, proves that the intersection in it is a single graph
// over the free parameter, or (contracting mode) narrows the three dependent
// intervals of a box that holds a graph.

#include <cstdint>
#include <vector>

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;

// Running contraction norms of the rows seen so far: the infinity norm and
// its width-scaled form (+infinity when not computed).
struct ContractionNorms {
    double plain = 0.0;
    double scaled = 0.0;
    bool scaledDropped = false;  // a breakdown in the scaled sum ends it for the call

    double smaller() const { return plain < scaled ? plain : scaled; }
};

// Adds row `row` of the contraction matrix; `scaled` asks for the width-scaled
// norm, computed only when the three widths are finite and positive.
void contractionNorm(ContractionNorms& norms, const PatchInterval (&row)[3], const double (&widths)[3], int rowIndex,
                     bool scaled);

// Stable insertion sort of axis numbers by decreasing magnitude of the 3 × 3
// minor of `matrix` left when that axis's column is removed.
void orderGraphAxes(std::vector<std::uint32_t>& axes, const double (&matrix)[3][4]);

// axis: 0 to 3 for a given graph axis, negative for any.
SurfaceIntersectionChart applyGraphOperator(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                            const AnalyticSurface& surface2, const PatchRectangle& rectangle2, int axis,
                                            bool contracting);

SurfaceIntersectionChart certifyGraphChart(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                           const AnalyticSurface& surface2, const PatchRectangle& rectangle2,
                                           std::uint32_t axis);

SurfaceIntersectionChart certifyAnyGraphChart(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                              const AnalyticSurface& surface2, const PatchRectangle& rectangle2);

}  // namespace morvi::geometry
