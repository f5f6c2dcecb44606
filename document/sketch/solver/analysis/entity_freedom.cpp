#include "document/sketch/solver/analysis/entity_freedom.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/analysis/analysis_records.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/analysis/echelon_basis.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/spatial_entity_curve.h"
#include "document/sketch/spatial_equations.h"

namespace morvi::document::sketch_solver {

namespace {

constexpr double freedomTolerance = 1e-7;
constexpr double freedomStep = 1e-6;

// Brings the basis into reduced form: every row 0 at every other row's pivot.
void reduceEchelonBasis(EchelonBasis& basis) {
    for (std::size_t m = basis.size(); m-- > 1;) {
        basis.refreshNonZero(m);
        const std::size_t pivot = basis.pivots[m];
        const std::vector<double>& lower = basis.rows[m];
        for (std::size_t r = 0; r < m; ++r) {
            std::vector<double>& upper = basis.rows[r];
            const double f = upper[pivot];
            if (f == 0.0) continue;
            for (std::size_t c : basis.nonZero[m]) upper[c] -= f * lower[c];
        }
    }
    for (std::size_t r = 0; r < basis.size(); ++r) basis.refreshNonZero(r);
}

}  // namespace

std::vector<LineEndParameters> lineEndParameters(const SketchFeature& sketch, const Problem& problem) {
    std::vector<LineEndParameters> result;
    if (sketch.isSpatial()) {
        std::vector<std::size_t> starts;
        (void)spatialInitialParameters(sketch, &starts);
        for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
            const auto* line = std::get_if<SketchLineEntity>(&sketch.entities[i]);
            if (line == nullptr) continue;
            const std::size_t b = starts.at(i);
            result.push_back({line->id, {b, b + 1, b + 2}, {b + 3, b + 4, b + 5}});
        }
        return result;
    }
    std::map<SketchEndpointReference, std::size_t> pointIndex;
    for (std::size_t k = 0; k < problem.points.size(); ++k) pointIndex.emplace(problem.points[k], k);
    for (const SketchEntity& entity : sketch.entities) {
        const auto* line = std::get_if<SketchLineEntity>(&entity);
        if (line == nullptr) continue;
        const auto start = pointIndex.find(canonicalEndpoint(sketch, {line->id, 1}));
        const auto end = pointIndex.find(canonicalEndpoint(sketch, {line->id, 2}));
        if (start == pointIndex.end() || end == pointIndex.end()) continue;
        result.push_back(
            {line->id, {2 * start->second, 2 * start->second + 1}, {2 * end->second, 2 * end->second + 1}});
    }
    return result;
}

FreedomBasis::FreedomBasis(const EchelonBasis& basis, std::size_t parameterCount)
    : basis_(basis), rowOfPivot_(parameterCount) {
    for (std::size_t r = 0; r < basis.size(); ++r) rowOfPivot_.at(basis.pivots[r]) = r;
    for (std::size_t p = 0; p < parameterCount; ++p) {
        if (!rowOfPivot_[p]) free_.push_back(p);
    }
}

std::uint8_t FreedomBasis::parameterFreedom(const std::vector<std::size_t>& parameters, double tolerance) const {
    std::vector<std::vector<double>> rows;
    for (std::size_t q : parameters) {
        std::vector<double> row(free_.size(), 0.0);
        if (const std::optional<std::size_t> r = rowOf(q)) {
            const std::vector<double>& reduced = basis_.rows[*r];
            for (std::size_t j = 0; j < free_.size(); ++j) row[j] = -reduced[free_[j]];
        } else {
            const auto at = std::lower_bound(free_.begin(), free_.end(), q);
            row[static_cast<std::size_t>(at - free_.begin())] = 1.0;
        }
        rows.push_back(std::move(row));
    }
    return static_cast<std::uint8_t>(std::min<std::size_t>(independentRowCount(rows, tolerance), 255));
}

std::vector<SketchLineFreedom> analyzeLineFreedoms(const SketchFeature& sketch, const Problem& problem,
                                                   std::size_t parameterCount, const EchelonBasis& basis,
                                                   double tolerance) {
    const FreedomBasis freedoms(basis, parameterCount);
    std::vector<SketchLineFreedom> result;
    for (const LineEndParameters& line : lineEndParameters(sketch, problem)) {
        std::vector<std::size_t> both = line.start;
        both.insert(both.end(), line.end.begin(), line.end.end());
        result.push_back({line.line, freedoms.parameterFreedom(line.start, tolerance),
                          freedoms.parameterFreedom(line.end, tolerance), freedoms.parameterFreedom(both, tolerance)});
    }
    return result;
}

EntityMotion::EntityMotion(const SketchFeature& still) : still_(still) {
    if (!still.isSpatial()) return;
    std::map<SketchEntityId, std::size_t> first;
    for (std::size_t k = 0; k < still.spatialPlacements.size(); ++k)
        first.emplace(still.spatialPlacements[k].entity, k);
    for (const SketchEntity& entity : still.entities) {
        const auto found = first.find(sketchEntityId(entity));
        placement_.push_back(found == first.end() ? std::nullopt : std::optional<std::size_t>(found->second));
    }
}

bool EntityMotion::moved(const SketchFeature& after, std::size_t index) const {
    const SketchEntity& a = still_.entities[index];
    const SketchEntity& b = after.entities[index];
    if (a != b) return true;
    if (!still_.isSpatial()) return false;
    const std::optional<std::size_t> k = placement_[index];
    if (!k || after.spatialPlacements.size() != still_.spatialPlacements.size() ||
        after.spatialPlacements[*k].entity != still_.spatialPlacements[*k].entity)
        return placedSpatialEntity(still_, a) != placedSpatialEntity(after, b);
    return after.spatialPlacements[*k] != still_.spatialPlacements[*k];
}

void analyzeEntityFreedoms(const SketchFeature& sketch, const Problem& problem, const std::vector<double>& x,
                           EchelonBasis& basis, SketchConstraintAnalysis& result) {
    reduceEchelonBasis(basis);
    const std::size_t n = x.size();
    const FreedomBasis freedoms(basis, n);
    std::vector<bool> determined(n, false);
    for (std::size_t r = 0; r < basis.size(); ++r) {
        const std::vector<double>& row = basis.rows[r];
        determined[basis.pivots[r]] = std::none_of(freedoms.freeParameters().begin(), freedoms.freeParameters().end(),
                                                   [&](std::size_t f) { return std::fabs(row[f]) > freedomTolerance; });
    }
    result.lineFreedoms = analyzeLineFreedoms(sketch, problem, n, basis, freedomTolerance);

    const SketchFeature still = problem.sketchAt(x);
    const EntityMotion motion(still);
    const std::size_t entityCount = still.entities.size();
    std::vector<bool> candidate(entityCount, true);
    std::vector<double> moved = x;
    for (std::size_t j = 0; j < n; ++j) {
        if (determined[j]) continue;
        moved[j] = x[j] + freedomStep;
        const SketchFeature& shifted = problem.evaluatedAt(moved);
        moved[j] = x[j];
        for (std::size_t e = 0; e < entityCount; ++e) {
            if (candidate[e] && motion.moved(shifted, e)) candidate[e] = false;
        }
    }

    std::uint64_t idle = 0;
    for (std::size_t f : freedoms.freeParameters()) {
        std::vector<double> along = x;
        along[f] += freedomStep;
        for (std::size_t r = 0; r < basis.size(); ++r) {
            const double coefficient = basis.rows[r][f];
            if (std::fabs(coefficient) > freedomTolerance) along[basis.pivots[r]] -= coefficient * freedomStep;
        }
        const SketchFeature& shifted = problem.evaluatedAt(along);
        bool anyMoved = false;
        for (std::size_t e = 0; e < entityCount && !anyMoved; ++e) anyMoved = motion.moved(shifted, e);
        if (!anyMoved) ++idle;
    }
    discountIdleFreedoms(result, idle);
    result.fullyConstrainedEntities.clear();
    for (std::size_t e = 0; e < entityCount; ++e) {
        if (candidate[e]) result.fullyConstrainedEntities.push_back(sketchEntityId(still.entities[e]));
    }
}

}  // namespace morvi::document::sketch_solver
