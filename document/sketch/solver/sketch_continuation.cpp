#include "document/sketch/solver/sketch_continuation.h"

#include <cmath>
#include <vector>

#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_reference_points.h"
#include "document/sketch/solver/sketch_solve.h"
#include "document/sketch/spatial_equations.h"

namespace morvi::document {

namespace {

constexpr double measurementTolerance = 1e-9;
constexpr double changedFraction = 1e-9;
constexpr int stepCounts[] = {4, 16};

struct DimensionChange {
    std::size_t index;
    double from;
    double to;
};

std::vector<DimensionChange> changedDimensions(const SketchFeature& sketch) {
    std::vector<DimensionChange> changes;
    for (std::size_t i = 0; i < sketch.dimensions.size(); ++i) {
        const SketchDimension& dimension = sketch.dimensions[i];
        if (dimension.driving == 0) continue;
        double measured = 0.0;
        try {
            measured = measureSketchDimension(sketch, dimension, measurementTolerance).value;
        } catch (const std::exception&) {
            continue;
        }
        if (!std::isfinite(measured)) continue;
        const double stored = dimension.value;
        if (std::fabs(measured - stored) > std::max(std::fabs(stored), 1.0) * changedFraction)
            changes.push_back({i, measured, stored});
    }
    return changes;
}

// Steps every change in `steps` equal steps, solving after each.
bool stepTowards(SketchFeature& copy, const std::vector<DimensionChange>& changes, int steps) {
    for (int k = 1; k <= steps; ++k) {
        for (const DimensionChange& change : changes) {
            copy.dimensions[change.index].value =
                k == steps ? change.to : ((change.to - change.from) * k) / steps + change.from;
        }
        if (!solve(copy)) return false;
    }
    return true;
}

// A move that cannot be made, because the moved geometry would not be
// finite or a 3-D line would collapse, is a move that failed.
template <class Move>
bool movedWithoutThrowing(const Move& move) {
    try {
        return move();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool solveSketch(SketchFeature& sketch, std::optional<sketch_solver::EndpointTarget> drag, std::string* error,
                 bool dragMode) {
    const bool dragged = drag.has_value();
    if (solve(sketch, std::move(drag), error, dragMode)) return true;
    if (dragMode || dragged) return false;
    const std::vector<DimensionChange> changes = changedDimensions(sketch);
    if (changes.empty()) return false;
    for (int steps : stepCounts) {
        SketchFeature copy = sketch;
        if (!stepTowards(copy, changes, steps)) continue;
        sketch = std::move(copy);
        if (error != nullptr) error->clear();
        return true;
    }
    return false;
}

bool dragSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                       const geometry::ParameterPoint2& target, std::string* error) {
    SketchFeature copy = sketch;
    if (!movedWithoutThrowing([&] { return moveSketchControl(copy, reference, target); })) return false;
    if (!solve(copy, std::nullopt, error, false, sketch_solver::ControlTarget{reference, target})) return false;
    sketch = std::move(copy);
    return true;
}

bool dragSpatialSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                              const geometry::Point3& target, std::string* error) {
    if (!sketch.isSpatial()) return false;
    SketchFeature copy = sketch;
    auto moveToTarget = [&] { return moveSpatialSketchControl(copy, reference, target); };
    if (!movedWithoutThrowing(moveToTarget)) return false;
    if (!solve(copy, std::nullopt, error, false, std::nullopt, sketch_solver::SpatialTarget{reference, target}))
        return false;
    if (!movedWithoutThrowing(moveToTarget) || !sketchConstraintsSatisfied(copy)) return false;
    sketch = std::move(copy);
    return true;
}

}  // namespace morvi::document
