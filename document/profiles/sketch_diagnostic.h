#pragma once

// The two records that pass between the profile, region and chain analyses
// and the builders: a finding about unusable sketch geometry, and one sketch
// curve used in a loop or a chain.

#include <compare>
#include <string>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

// A finding carries no sentence: its snake_case code and the entities
// concerned, ascending without repeats (empty for the whole sketch).
struct SketchDiagnostic {
    std::string code;
    std::vector<SketchEntityId> entities;

    friend bool operator==(const SketchDiagnostic&, const SketchDiagnostic&) = default;
    // By code (byte-wise), then by entity list.
    friend std::strong_ordering operator<=>(const SketchDiagnostic& a, const SketchDiagnostic& b) {
        if (const int order = a.code.compare(b.code); order != 0) return order <=> 0;
        return a.entities <=> b.entities;
    }
};

// One sketch curve in a loop or a chain. `first` and `last` are the ends of
// the entity's parameter range (or of the part a region uses) as the entity
// stores them, never swapped; `reversed` runs the member from `last` to
// `first`.
struct SketchChainMember {
    SketchEntityId entity;
    double first = 0.0;
    double last = 0.0;
    bool reversed = false;

    friend bool operator==(const SketchChainMember&, const SketchChainMember&) = default;
};

}  // namespace morvi::document
