#pragma once

// What the equation builder records besides residuals: which relation or
// dimension each run of equations belongs to, and which entities each run
// reads.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document::sketch_solver {

// The equations one relation record, pattern or driving dimension adds.
struct SpatialEquationGroup {
    std::optional<EntityId> relation;   // the relation record's or pattern's identity
    std::optional<EntityId> dimension;  // the dimension's identity
    std::uint64_t firstEquation = 0;
    std::uint64_t endEquation = 0;  // one past the last; equal to the first for no equations

    friend bool operator==(const SpatialEquationGroup&, const SpatialEquationGroup&) = default;
};

// A run of equations ending at `endEquation` (starting where the previous run
// ended) and the items whose unknowns it reads: entity indexes, and for a
// relation record first the entity count plus the record's index, which
// stands for the record's own curve parameter.
struct EquationBlock {
    std::uint64_t endEquation = 0;
    std::vector<std::uint64_t> entities;

    friend bool operator==(const EquationBlock&, const EquationBlock&) = default;
};

}  // namespace morvi::document::sketch_solver
