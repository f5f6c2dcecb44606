#pragma once

#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {

// Stage 1: a body exists, identities are valid and unique across all
// tables, and every stored reference resolves to a record of its kind.
bool checkEntities(const Brep& brep, BrepValidationReport& report);
// The first record, in kind and storage order, carrying the identity; the
// empty reference when none does.
[[nodiscard]] BrepEntityRef locateEntity(const Brep& brep, std::uint64_t namespaceWord, std::uint64_t value);

// Stage 2: each edge's curve ends at its vertices.
bool checkCurveVertexAgreement(const Brep& brep, BrepValidationReport& report);
// Stage 3: each loop is a closed chain of distinct edge uses.
bool checkLoops(const Brep& brep, BrepValidationReport& report);
// Stage 5: edge use counts per shell; fills the report's edge use rows.
bool checkEdgeUses(const Brep& brep, BrepValidationReport& report);
// Stage 6: shells are non-empty, connected, closed when solid, and oriented
// consistently across shared edges.
bool checkShells(const Brep& brep, BrepValidationReport& report);

}  // namespace morvi::topology
