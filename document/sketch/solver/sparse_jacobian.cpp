#include "document/sketch/solver/sparse_jacobian.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"

namespace morvi::document::sketch_solver {

namespace {

using Index = std::uint64_t;

void sortUnique(std::vector<Index>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

void appendOnce(std::vector<Index>& list, Index item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

SparseJacobian::SparseJacobian(std::vector<std::vector<Index>> columns, Index rows)
    : columnRows(std::move(columns)), rowCount(rows) {
    const std::size_t n = columnRows.size();
    for (std::vector<Index>& column : columnRows) sortUnique(column);

    rowEntries.assign(rowCount, {});
    for (Index c = 0; c < n; ++c) {
        for (Index k = 0; k < columnRows[c].size(); ++k) rowEntries[columnRows[c][k]].emplace_back(c, k);
    }
    columnValues.resize(n);
    for (Index c = 0; c < n; ++c) columnValues[c].assign(columnRows[c].size(), 0.0);

    // Greedy colouring in parameter order: no two parameters of a colour share a row.
    std::vector<std::optional<Index>> colour(n);
    std::vector<Index> markedBy(n + 1, n);  // colour -> the parameter that last marked it
    for (Index c = 0; c < n; ++c) {
        for (Index row : columnRows[c]) {
            for (const auto& [other, unused] : rowEntries[row]) {
                (void)unused;
                if (colour[other]) markedBy[*colour[other]] = c;
            }
        }
        Index chosen = 0;
        while (markedBy[chosen] == c) ++chosen;
        colour[c] = chosen;
        if (colourGroups.size() <= chosen) colourGroups.resize(chosen + 1);
        colourGroups[chosen].push_back(c);
    }

    // The elimination graph: parameters sharing a row are adjacent.
    std::vector<std::vector<Index>> adjacency(n);
    for (const auto& entries : rowEntries) {
        for (const auto& [a, ka] : entries) {
            (void)ka;
            for (const auto& [b, kb] : entries) {
                (void)kb;
                if (a != b) adjacency[a].push_back(b);
            }
        }
    }
    for (std::vector<Index>& list : adjacency) sortUnique(list);

    // Minimum degree, ties to the lowest parameter.
    std::set<std::pair<Index, Index>> byDegree;
    for (Index p = 0; p < n; ++p) byDegree.emplace(adjacency[p].size(), p);
    std::vector<std::vector<Index>> eliminatedNeighbours(n);
    eliminationOrder.reserve(n);
    while (!byDegree.empty()) {
        const Index v = byDegree.begin()->second;
        byDegree.erase(byDegree.begin());
        eliminationOrder.push_back(v);
        std::vector<Index> neighbours = std::move(adjacency[v]);
        adjacency[v].clear();
        for (Index u : neighbours) {
            byDegree.erase({adjacency[u].size(), u});
            std::vector<Index> merged;
            merged.reserve(adjacency[u].size() + neighbours.size());
            std::set_union(adjacency[u].begin(), adjacency[u].end(), neighbours.begin(), neighbours.end(),
                           std::back_inserter(merged));
            std::erase_if(merged, [&](Index w) { return w == u || w == v; });
            adjacency[u] = std::move(merged);
            byDegree.emplace(adjacency[u].size(), u);
        }
        eliminatedNeighbours[v] = std::move(neighbours);
    }
    eliminationPosition.assign(n, 0);
    for (Index k = 0; k < n; ++k) eliminationPosition[eliminationOrder[k]] = k;

    lowerPattern.resize(n);
    rowStructure.resize(n);
    for (Index k = 0; k < n; ++k) {
        for (Index neighbour : eliminatedNeighbours[eliminationOrder[k]])
            lowerPattern[k].push_back(eliminationPosition[neighbour]);
        std::sort(lowerPattern[k].begin(), lowerPattern[k].end());
    }
    for (Index k = 0; k < n; ++k) {
        for (Index j = 0; j < lowerPattern[k].size(); ++j) rowStructure[lowerPattern[k][j]].emplace_back(k, j);
    }
    diagonal.assign(n, 0.0);
    lowerValues.resize(n);
    for (Index k = 0; k < n; ++k) lowerValues[k].assign(lowerPattern[k].size(), 0.0);
}

bool SparseJacobian::evaluate(const ResidualFunction& residuals, const std::vector<double>& x,
                              const std::vector<double>& r, double h) {
    if (r.size() != rowCount || x.size() != columnRows.size()) return false;
    std::vector<double> shifted = x;
    std::vector<double> perturbed;
    for (const std::vector<Index>& group : colourGroups) {
        for (Index p : group) shifted[p] += h;
        if (!residuals(shifted, perturbed) || perturbed.size() != rowCount) return false;
        for (Index p : group) {
            for (Index k = 0; k < columnRows[p].size(); ++k) {
                const Index row = columnRows[p][k];
                columnValues[p][k] = (perturbed[row] - r[row]) / h;
            }
            shifted[p] = x[p];
        }
    }
    return true;
}

bool SparseJacobian::solveDampedNormal(const std::vector<double>& r, double lambda, std::vector<double>& step) {
    if (r.size() != rowCount) return false;
    const std::size_t n = columnRows.size();
    std::fill(diagonal.begin(), diagonal.end(), 0.0);
    for (std::vector<double>& values : lowerValues) std::fill(values.begin(), values.end(), 0.0);
    std::vector<double> g(n, 0.0);

    for (Index row = 0; row < rowCount; ++row) {
        const auto& entries = rowEntries[row];
        for (std::size_t a = 0; a < entries.size(); ++a) {
            const double d = columnValues[entries[a].first][entries[a].second];
            if (d == 0.0) continue;  // a NaN is not skipped
            const Index p = eliminationPosition[entries[a].first];
            g[p] -= d * r[row];
            diagonal[p] += d * d;
            for (std::size_t b = a + 1; b < entries.size(); ++b) {
                const double e = columnValues[entries[b].first][entries[b].second];
                if (e == 0.0) continue;
                const Index q = eliminationPosition[entries[b].first];
                const Index lo = std::min(p, q);
                const Index hi = std::max(p, q);
                const auto& pattern = lowerPattern[lo];
                const auto found = std::lower_bound(pattern.begin(), pattern.end(), hi);
                lowerValues[lo][static_cast<std::size_t>(found - pattern.begin())] += e * d;
            }
        }
    }
    for (double& value : diagonal) value += lambda;

    // Left-looking Cholesky over the precomputed pattern.
    std::vector<double> work(n, 0.0);
    for (Index i = 0; i < n; ++i) {
        double m = diagonal[i];
        for (Index j = 0; j < lowerPattern[i].size(); ++j) work[lowerPattern[i][j]] = lowerValues[i][j];
        for (const auto& [k, j] : rowStructure[i]) {
            const double c = lowerValues[k][j];
            m -= c * c;
            for (Index later = j + 1; later < lowerPattern[k].size(); ++later)
                work[lowerPattern[k][later]] -= c * lowerValues[k][later];
        }
        if (!(m > 1e-300) || !std::isfinite(m)) return false;
        const double root = std::sqrt(m);
        diagonal[i] = root;
        for (Index j = 0; j < lowerPattern[i].size(); ++j) {
            const Index row = lowerPattern[i][j];
            lowerValues[i][j] = work[row] / root;
            work[row] = 0.0;
        }
    }

    std::vector<double>& y = g;
    for (Index j = 0; j < n; ++j) {
        y[j] /= diagonal[j];
        for (Index k = 0; k < lowerPattern[j].size(); ++k) y[lowerPattern[j][k]] -= lowerValues[j][k] * y[j];
    }
    for (Index l = n; l-- > 0;) {
        double sum = 0.0;
        for (Index k = 0; k < lowerPattern[l].size(); ++k) sum += lowerValues[l][k] * y[lowerPattern[l][k]];
        y[l] = (y[l] - sum) / diagonal[l];
    }
    step.assign(n, 0.0);
    for (Index j = 0; j < n; ++j) step[eliminationOrder[j]] = y[j];
    return std::all_of(step.begin(), step.end(), [](double s) { return std::isfinite(s); });
}

std::optional<ItemRows> equationRowsByItem(const Problem& problem, const std::vector<double>& x) {
    std::vector<double> residuals;
    std::vector<EquationBlock> blocks;
    if (!buildSketchEquations(problem, x, residuals, nullptr, &blocks)) return std::nullopt;
    ItemRows result;
    result.rows.resize(problem.sketch.entities.size() + problem.sketch.constraints.size());
    Index begin = 0;
    for (const EquationBlock& block : blocks) {
        for (Index item : block.entities) {
            if (item >= result.rows.size()) continue;
            for (Index row = begin; row < block.endEquation; ++row) result.rows[item].push_back(row);
        }
        begin = block.endEquation;
    }
    if (begin != residuals.size()) return std::nullopt;
    result.residualCount = residuals.size();
    return result;
}

std::optional<std::vector<std::vector<Index>>> parameterItems(const Problem& problem) {
    const SketchFeature& sketch = problem.sketch;
    const Index entityCount = sketch.entities.size();
    const Index missing = ~Index{0};
    auto indexOf = [&](const SketchEntityId& id) { return problem.entityIndex(id).value_or(missing); };

    std::vector<std::vector<Index>> lists;
    std::vector<std::vector<Index>> groupItems;
    std::vector<Index> ownItems;
    for (const SketchEndpointReference& point : problem.points) {
        std::vector<Index> items;
        for (const SketchEndpointReference& member : problem.groupHolding(point)) {
            const Index item = indexOf(member.entity);
            if (item != missing) appendOnce(items, item);
        }
        groupItems.push_back(std::move(items));
        ownItems.push_back(indexOf(point.entity));
    }
    for (std::size_t i = 0; i < groupItems.size(); ++i) {
        std::vector<Index> list = groupItems[i];
        for (std::size_t j = i + 1; j < groupItems.size(); ++j) {
            const Index own = ownItems[j];
            if (own == missing || std::find(list.begin(), list.end(), own) == list.end()) continue;
            if (std::holds_alternative<SketchLineEntity>(sketch.entities[own])) continue;
            for (Index item : groupItems[j]) appendOnce(list, item);
        }
        lists.push_back(list);
        lists.push_back(std::move(list));
    }
    for (const SketchEntityId& circle : problem.circles) {
        const Index item = indexOf(circle);
        lists.push_back(item == missing ? std::vector<Index>{} : std::vector<Index>{item});
    }
    for (Index e = 0; e < entityCount; ++e) {
        const SketchEntity& entity = sketch.entities[e];
        std::size_t count = 0;
        if (std::holds_alternative<SketchPointEntity>(entity)) count = 2;
        if (std::holds_alternative<SketchArcEntity>(entity) || std::holds_alternative<SketchEllipseEntity>(entity))
            count = 5;
        if (const auto* spline = std::get_if<SketchSplineEntity>(&entity))
            count = spline->drivenByEquations ? 0 : 2 * spline->controls.size();
        for (std::size_t k = 0; k < count; ++k) lists.push_back({e});
    }
    for (std::size_t record : problem.relationParameterRecords()) lists.push_back({entityCount + record});
    for (std::size_t record : problem.coincidenceParameterRecords()) lists.push_back({entityCount + record});
    if (lists.size() != problem.initialValues.size()) return std::nullopt;
    return lists;
}

std::optional<SparseJacobian> buildSparseJacobian(const Problem& problem, const std::vector<double>& x) {
    const std::optional<ItemRows> rows = equationRowsByItem(problem, x);
    const std::optional<std::vector<std::vector<Index>>> items = parameterItems(problem);
    if (!rows || !items || items->size() != x.size()) return std::nullopt;
    std::vector<std::vector<Index>> columns(items->size());
    for (std::size_t p = 0; p < items->size(); ++p) {
        for (Index item : (*items)[p]) {
            if (item < rows->rows.size())
                columns[p].insert(columns[p].end(), rows->rows[item].begin(), rows->rows[item].end());
        }
    }
    return SparseJacobian(std::move(columns), rows->residualCount);
}

}  // namespace morvi::document::sketch_solver
