#pragma once

// What the relations leave free once the rank is known: how freely each
// line's ends can move, which entities no remaining freedom moves, and which
// freedoms move no entity at all (those are not degrees of freedom).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class SketchFeature;
struct SketchConstraintAnalysis;
struct SketchLineFreedom;

namespace sketch_solver {

class Problem;
struct EchelonBasis;

// The parameters of a line's start and of its end: in a planar sketch the
// two of the point unknown that holds the end's canonical endpoint, in a 3-D
// sketch the line's first six parameters. Lines whose ends have no
// parameters are left out.
struct LineEndParameters {
    SketchEntityId line;
    std::vector<std::size_t> start;
    std::vector<std::size_t> end;
};
[[nodiscard]] std::vector<LineEndParameters> lineEndParameters(const SketchFeature& sketch, const Problem& problem);

// A basis in reduced form seen from its free parameters: how each parameter
// moves along each free direction.
class FreedomBasis {
public:
    FreedomBasis(const EchelonBasis& basis, std::size_t parameterCount);

    // The number of independent ways the parameters can move together.
    [[nodiscard]] std::uint8_t parameterFreedom(const std::vector<std::size_t>& parameters, double tolerance) const;

    [[nodiscard]] const std::vector<std::size_t>& freeParameters() const noexcept { return free_; }
    [[nodiscard]] std::optional<std::size_t> rowOf(std::size_t parameter) const { return rowOfPivot_[parameter]; }

private:
    const EchelonBasis& basis_;
    std::vector<std::optional<std::size_t>> rowOfPivot_;
    std::vector<std::size_t> free_;
};

// Per line of the sketch, in order, the freedoms of its start, its end and
// both; the basis must be in reduced form (or empty).
[[nodiscard]] std::vector<SketchLineFreedom> analyzeLineFreedoms(const SketchFeature& sketch, const Problem& problem,
                                                                 std::size_t parameterCount, const EchelonBasis& basis,
                                                                 double tolerance);

// Reduces the basis of a satisfied system at x and completes the analysis:
// line freedoms, fully constrained entities, and the freedoms that move no
// entity taken off the degrees of freedom. Throws what evaluating the
// problem throws.
void analyzeEntityFreedoms(const SketchFeature& sketch, const Problem& problem, const std::vector<double>& x,
                           EchelonBasis& basis, SketchConstraintAnalysis& result);

// Which entities of a sketch differ in another geometry of it (the same
// entities and placements in the same order, as the problem writes them):
// an entity's record, or in a 3-D sketch its placed curve, compared exactly.
class EntityMotion {
public:
    explicit EntityMotion(const SketchFeature& still);

    [[nodiscard]] bool moved(const SketchFeature& after, std::size_t index) const;

private:
    const SketchFeature& still_;
    // Per entity of a 3-D sketch, the index of its placement.
    std::vector<std::optional<std::size_t>> placement_;
};

}  // namespace sketch_solver

}  // namespace morvi::document
