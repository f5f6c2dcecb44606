#pragma once

// The classes of coordinate variables both tied-coordinate clean-ups keep: a
// union-find whose root is always the smallest index of its class, and the
// leader of each class (its first variable of the highest source).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvi::document {

// Ordered: the leader of a class is its first variable of the highest source.
enum class CoordinateSource : std::uint32_t {
    entityPoint = 0,  // a coordinate of an entity's own point; written by the clean-up
    curveEnd = 1,     // a curve end computed from other data; never written directly
    fixedValue = 2,   // a constant: a fixed anchor or a stored outside point
};

namespace sketch_solver {

// Variable has `source` (a CoordinateSource) and `point` (set for a
// coordinate of an entity's own point).
template <class Variable>
class TiedVariableClasses {
public:
    std::vector<Variable> variables;
    std::vector<std::size_t> parent;  // one per variable

    std::size_t addVariable(Variable variable) {
        parent.push_back(variables.size());
        variables.push_back(std::move(variable));
        return variables.size() - 1;
    }

    // Path halving.
    std::size_t find(std::size_t v) {
        while (parent[v] != v) {
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }

    // Whether two classes were merged; the smaller root stays the root.
    bool tie(std::size_t a, std::size_t b) {
        const std::size_t ra = find(a);
        const std::size_t rb = find(b);
        if (ra == rb) return false;
        if (ra < rb) {
            parent[rb] = ra;
        } else {
            parent[ra] = rb;
        }
        return true;
    }

    // Per class root, its leader (other entries unused).
    [[nodiscard]] std::vector<std::size_t> representatives() {
        std::vector<std::size_t> leader(variables.size(), 0);
        std::vector<bool> chosen(variables.size(), false);
        for (std::size_t v = 0; v < variables.size(); ++v) {
            const std::size_t r = find(v);
            if (!chosen[r] || variables[leader[r]].source < variables[v].source) {
                leader[r] = v;
                chosen[r] = true;
            }
        }
        return leader;
    }

    // Gives every point coordinate of the classes led by a curve end (or, with
    // `curveEnds` false, of all the others) its leader's value.
    template <class Write>
    void writeLeaderValues(bool curveEnds, Write&& write) {
        const std::vector<std::size_t> leader = representatives();
        for (std::size_t v = 0; v < variables.size(); ++v) {
            const std::size_t head = leader[find(v)];
            const bool ledByCurveEnd = variables[head].source == CoordinateSource::curveEnd;
            if (ledByCurveEnd != curveEnds || !variables[v].point) continue;
            write(v, variables[head].value);
        }
    }

    // Moves the point coordinates of the variable's class to the value,
    // unless the class holds a fixed value or a curve end.
    template <class Write>
    void moveClassTo(std::size_t variable, double value, const std::vector<std::size_t>& leader, Write&& write) {
        const std::size_t root = find(variable);
        if (variables[leader[root]].source != CoordinateSource::entityPoint) return;
        for (std::size_t v = 0; v < variables.size(); ++v) {
            if (variables[v].point && find(v) == root) write(v, value);
        }
    }
};

}  // namespace sketch_solver

}  // namespace morvi::document
