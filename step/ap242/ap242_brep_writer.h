#pragma once

#include <vector>

namespace morvi::topology {
struct Vertex;
}

namespace morvi::application {

struct Ap242ExportContext;
struct PreparedAp242Export;

// Writes the checked, canonically ordered context as an AP242 advanced
// B-rep, verifies the graph by importing it again, and only then serialises
// it. Never throws: every failure is a report with no text.
PreparedAp242Export& writeAp242AdvancedBrep(const Ap242ExportContext& context, PreparedAp242Export& prepared,
                                            const std::vector<const topology::Vertex*>& vertices);

}  // namespace morvi::application
