#pragma once

// One body of a B-rep taken out as a B-rep of its own, identities unchanged.

#include <memory>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;

// The B-rep itself (not owned: the caller keeps it alive) when it holds just
// that body; otherwise a copy of the body's reachable records in table
// order, unvalidated; empty when the body is absent.
[[nodiscard]] std::shared_ptr<const Brep> singleBodyBrep(const Brep& brep, const BodyId& body);

// The single-body B-rep of the first body (table order) one of whose loops
// uses the edge; empty when none does.
[[nodiscard]] std::shared_ptr<const Brep> bodyHoldingEdge(const Brep& brep, const EdgeId& edge);

}  // namespace morvi::topology
