#pragma once

// Which side of the prismatic Boolean's result a section point lies on: the
// exact parity of a ray towards +x against section arcs, with grazing rays
// cast again from a shifted point, and the membership of a point at a depth
// in the union, difference or intersection of the prisms.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "topology/boolean/prismatic/prismatic_body.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
struct SolidUnionOperand;
}

namespace morvi::topology::prismatic {

class Engine;

// Whether the half-line from p towards +x crosses the arcs an odd number of
// times; a crossing at a vertex counts once along a closed chain. Sets
// `*grazing` (never clears it) when the ray passes within a thousandth of
// the tolerance of a vertex or touches a circle. Throws Error
// "union_ambiguous" "A spline cross-section runs along a classification ray".
[[nodiscard]] bool rayParity(Engine& engine, SectionPoint p, const std::vector<Arc>& arcs, bool* grazing);

// The parity of p against the arcs, a grazing ray being cast again from
// points shifted by fractions of the tolerance.
[[nodiscard]] bool insideLoop(Engine& engine, SectionPoint p, const std::vector<Arc>& arcs);

// The membership of section points at depths in the Boolean of the bodies
// (body i belongs to sorted operand i). The parities of probe points against
// caps are remembered, so that a probe shared by slabs and levels is cast
// once.
class RegionClassifier {
public:
    // `target`: the caller's first operand, the body a subtraction cuts.
    // `overlap` is set when a classified point lies inside the target and
    // inside another body.
    RegionClassifier(Engine& engine, const std::vector<PrismaticBody>& bodies, SolidBooleanOperation operation,
                     std::span<const SolidUnionOperand> operands, IdentityWords target, bool& overlap);

    [[nodiscard]] bool contains(SectionPoint p, double depth);

private:
    struct MemoKey {
        double x;
        double y;
        std::uint64_t body;
        std::uint64_t cap;
        friend bool operator==(const MemoKey&, const MemoKey&) = default;
    };
    struct MemoHash {
        std::size_t operator()(const MemoKey& key) const noexcept;
    };
    [[nodiscard]] bool capParity(SectionPoint p, std::size_t body, std::size_t cap);
    // The bodies a ray from p may cross: their boxes reach p's height and
    // extend right of it; every other body is outside at p.
    void bodiesInReach(SectionPoint p, std::vector<std::size_t>& out) const;

    Engine& engine_;
    const std::vector<PrismaticBody>& bodies_;
    SolidBooleanOperation operation_;
    std::vector<bool> isTarget_;
    bool& overlap_;
    bool memoOn_;
    std::unordered_map<MemoKey, bool, MemoHash> memo_;
    // Per body and cap: the box of its arcs, grown by twice the tolerance. A
    // ray from a point whose half-line misses it crosses nothing and grazes
    // nothing there.
    std::vector<std::vector<SectionBox>> capBoxes_;
    // The union of each body's cap boxes, and the bodies whose boxes cover
    // each of a set of equal bands of height.
    std::vector<SectionBox> bodyBoxes_;
    double bandLow_ = 0.0;
    double bandHeight_ = 0.0;
    std::vector<std::vector<std::size_t>> bands_;
    std::vector<std::size_t> reach_;
};

}  // namespace morvi::topology::prismatic
