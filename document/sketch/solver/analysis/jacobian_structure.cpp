#include "document/sketch/solver/analysis/jacobian_structure.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/analysis/analysis_records.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sparse_jacobian.h"
#include "document/sketch/spatial_equations.h"

namespace morvi::document::sketch_solver {

namespace {

using RowIndex = std::uint64_t;

constexpr double jacobianDifferenceStep = 1e-6;

bool evaluatesTo(const Problem& problem, const std::vector<double>& x, std::size_t count, std::vector<double>& r) {
    try {
        return buildSketchEquations(problem, x, r) && r.size() == count;
    } catch (const std::exception&) {
        return false;
    }
}

// Greedy in parameter order: no two parameters of a colour share a row.
std::vector<std::vector<RowIndex>> greedyColourGroups(const std::vector<std::vector<RowIndex>>& columnRows,
                                                      RowIndex rowCount) {
    const std::size_t n = columnRows.size();
    std::vector<std::vector<std::size_t>> rowColumns(rowCount);
    for (std::size_t c = 0; c < n; ++c) {
        for (RowIndex row : columnRows[c]) rowColumns[row].push_back(c);
    }
    std::vector<std::optional<std::size_t>> colour(n);
    std::vector<std::size_t> markedBy(n + 1, n);
    std::vector<std::vector<RowIndex>> groups;
    for (std::size_t c = 0; c < n; ++c) {
        for (RowIndex row : columnRows[c]) {
            for (std::size_t other : rowColumns[row]) {
                if (colour[other]) markedBy[*colour[other]] = c;
            }
        }
        std::size_t chosen = 0;
        while (markedBy[chosen] == c) ++chosen;
        colour[c] = chosen;
        if (groups.size() <= chosen) groups.resize(chosen + 1);
        groups[chosen].push_back(c);
    }
    return groups;
}

// A 3-D sketch's structure from its records: which entities each run of
// equations reads. Entities and placements must be found by unique
// identities, or writing one entity's unknowns could move another's curve.
std::optional<std::vector<std::vector<RowIndex>>> spatialColumnRows(const Problem& problem, std::size_t parameters,
                                                                    const std::vector<SpatialEquationGroup>& groups,
                                                                    RowIndex rowCount) {
    const SketchFeature& sketch = problem.sketch;
    std::map<SketchEntityId, std::size_t> index;
    for (std::size_t e = 0; e < sketch.entities.size(); ++e) {
        if (!index.emplace(sketchEntityId(sketch.entities[e]), e).second) return std::nullopt;
    }
    std::set<SketchEntityId> placed;
    for (const SpatialPlacement& placement : sketch.spatialPlacements) {
        if (!placed.insert(placement.entity).second) return std::nullopt;
    }
    std::vector<std::size_t> starts;
    (void)spatialInitialParameters(sketch, &starts);
    SketchFeature withoutRelations = sketch;
    withoutRelations.constraints.clear();
    const std::size_t entityParameters = spatialInitialParameters(withoutRelations, nullptr).size();
    if (starts.size() != sketch.entities.size() || entityParameters > parameters) return std::nullopt;

    std::vector<std::vector<RowIndex>> entityRows(sketch.entities.size());
    auto readBy = [&](const SketchEntityId& id, RowIndex first, RowIndex end) {
        const auto found = index.find(id);
        if (found == index.end()) return;
        for (RowIndex row = first; row < end; ++row) entityRows[found->second].push_back(row);
    };
    RowIndex row = 0;
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        for (std::size_t j = 1; j < group.size(); ++j) {
            readBy(group.front().entity, row, row + 3);
            readBy(group[j].entity, row, row + 3);
            row += 3;
        }
    }
    std::size_t drivingDimensions = 0;
    for (const SketchDimension& dimension : sketch.dimensions) drivingDimensions += dimension.driving != 0 ? 1 : 0;
    if (groups.size() != sketch.constraints.size() + drivingDimensions) return std::nullopt;
    std::size_t k = 0;
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        const SpatialEquationGroup& group = groups[k++];
        if (relation == nullptr || group.firstEquation != row || group.endEquation < row) return std::nullopt;
        for (const SketchSelectionReference& member : relation->members) {
            if (!member.external) readBy(member.entity, group.firstEquation, group.endEquation);
        }
        if (relation->snap && (relation->snap->kind == 1 || relation->snap->kind == 2))
            readBy(retagged<geometry::SketchEntityIdTag>(relation->snap->entity), group.firstEquation,
                   group.endEquation);
        row = group.endEquation;
    }
    for (const SketchDimension& dimension : sketch.dimensions) {
        if (dimension.driving == 0) continue;
        const SpatialEquationGroup& group = groups[k++];
        if (group.firstEquation != row || group.endEquation < row) return std::nullopt;
        for (const SketchSelectionReference& member : dimension.references) {
            if (!member.external) readBy(member.entity, group.firstEquation, group.endEquation);
        }
        row = group.endEquation;
    }
    if (row != rowCount) return std::nullopt;

    std::vector<std::vector<RowIndex>> columns(parameters);
    for (std::size_t e = 0; e < sketch.entities.size(); ++e) {
        const std::size_t end = e + 1 < starts.size() ? starts[e + 1] : entityParameters;
        std::vector<RowIndex>& rows = entityRows[e];
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (std::size_t p = starts[e]; p < end; ++p) columns[p] = rows;
    }
    // The curve parameters of relation records: taken to enter everything,
    // so each is differenced alone.
    for (std::size_t p = entityParameters; p < parameters; ++p) {
        columns[p].resize(rowCount);
        for (RowIndex r = 0; r < rowCount; ++r) columns[p][r] = r;
    }
    return columns;
}

// Column j alone, one-sided where only one side can be evaluated.
void differenceColumn(const Problem& problem, const std::vector<double>& x, const std::vector<double>& r0,
                      std::size_t j, std::vector<double>& jacobian) {
    const std::size_t n = x.size();
    const std::size_t m = r0.size();
    std::vector<double> shifted = x;
    std::vector<double> plus;
    std::vector<double> minus;
    shifted[j] = x[j] + jacobianDifferenceStep;
    const bool forward = evaluatesTo(problem, shifted, m, plus);
    shifted[j] = x[j] - jacobianDifferenceStep;
    const bool backward = evaluatesTo(problem, shifted, m, minus);
    if (!forward && !backward) throw ConstraintAnalysisFailure("invalid_constraint_derivative");
    for (std::size_t i = 0; i < m; ++i) {
        double derivative = 0.0;
        if (forward && backward) {
            derivative = (plus[i] - minus[i]) / (2.0 * jacobianDifferenceStep);
        } else if (forward) {
            derivative = (plus[i] - r0[i]) / jacobianDifferenceStep;
        } else {
            derivative = (r0[i] - minus[i]) / jacobianDifferenceStep;
        }
        jacobian[i * n + j] = derivative;
    }
}

}  // namespace

std::optional<JacobianStructure> jacobianStructure(const Problem& problem, const std::vector<double>& x,
                                                   const std::vector<SpatialEquationGroup>& groups,
                                                   std::uint64_t rowCount) {
    JacobianStructure structure;
    if (problem.isSpatial()) {
        std::optional<std::vector<std::vector<RowIndex>>> columns =
            spatialColumnRows(problem, x.size(), groups, rowCount);
        if (!columns) return std::nullopt;
        structure.columnRows = std::move(*columns);
        structure.colourGroups = greedyColourGroups(structure.columnRows, rowCount);
        return structure;
    }
    std::optional<SparseJacobian> sparse = buildSparseJacobian(problem, x);
    if (!sparse || sparse->rowCount != rowCount) return std::nullopt;
    structure.columnRows = std::move(sparse->columnRows);
    structure.colourGroups = std::move(sparse->colourGroups);
    return structure;
}

// Parameters that share no equation are moved in one evaluation: each
// column comes out as it would alone, since no equation of one reads what
// another moves, and every other entry of a column is zero. A group whose
// evaluation fails is taken column by column.
std::vector<double> differenceJacobian(const Problem& problem, const std::vector<double>& x,
                                       const std::vector<double>& r0,
                                       const std::optional<JacobianStructure>& structure) {
    const std::size_t n = x.size();
    const std::size_t m = r0.size();
    std::vector<double> jacobian(m * n, 0.0);
    if (!structure) {
        for (std::size_t j = 0; j < n; ++j) differenceColumn(problem, x, r0, j, jacobian);
        return jacobian;
    }
    std::vector<double> shifted = x;
    std::vector<double> plus;
    std::vector<double> minus;
    for (const std::vector<RowIndex>& group : structure->colourGroups) {
        for (RowIndex j : group) shifted[j] = x[j] + jacobianDifferenceStep;
        const bool forward = evaluatesTo(problem, shifted, m, plus);
        for (RowIndex j : group) shifted[j] = x[j] - jacobianDifferenceStep;
        const bool backward = forward && evaluatesTo(problem, shifted, m, minus);
        for (RowIndex j : group) shifted[j] = x[j];
        if (!forward || !backward) {
            for (RowIndex j : group) differenceColumn(problem, x, r0, j, jacobian);
            continue;
        }
        for (RowIndex j : group) {
            for (RowIndex i : structure->columnRows[j])
                jacobian[i * n + j] = (plus[i] - minus[i]) / (2.0 * jacobianDifferenceStep);
        }
    }
    return jacobian;
}

}  // namespace morvi::document::sketch_solver
