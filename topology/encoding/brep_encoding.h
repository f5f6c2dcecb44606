#pragma once

// The native binary form of a B-rep: its eleven entity tables in kind order,
// each an unsigned 32-bit entry count followed by its records in stored
// order. The form carries no magic and no version; its containers do.

#include <cstdint>
#include <vector>

#include "topology/encoding/brep_byte_io.h"

namespace morvi::topology {

class Brep;
struct BrepStorage;

// Appends the tables of `brep`. On a throw, what was appended stays in `out`
// and the caller drops the writer.
void writeBrepTables(BrepByteWriter& out, const Brep& brep, const ModelDocumentLimits& limits);

// Reads the tables from the cursor and leaves it after the bodies table.
// Builds no index and checks no reference; trailing bytes are the caller's.
[[nodiscard]] BrepStorage readBrepTables(BrepByteReader& in, const ModelDocumentLimits& limits);

[[nodiscard]] std::vector<std::uint8_t> encodeBrep(const Brep& brep, const ModelDocumentLimits& limits);

}  // namespace morvi::topology
