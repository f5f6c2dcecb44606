#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "step/part21/part21_graph.h"

namespace morvi::step {

class Part21WriteObserver;

// Writes the graph as exchange-structure text: one header record or
// instance per line, line feeds only, no blanks outside strings, reals that
// read back bit for bit, strings escaped to printable ASCII. `ordering` is
// empty (stored order) or holds one permutation of instance identifiers per
// DATA section. A graph whose text the reader would refuse under the
// exchange limits (a real beyond their magnitude, a text beyond their size)
// is refused here with the reader's own diagnostic.
Part21WriteResult writePart21(const Part21Graph& graph, const std::vector<std::vector<std::uint64_t>>& ordering,
                              Part21WriteObserver* observer = nullptr);

// Each appends to `out` and returns false when a value cannot be written
// (a non-finite real, text that is not UTF-8, an unknown kind).
bool writePart21ParameterList(const std::vector<Part21Value>& values, std::string& out);
bool writePart21Value(const Part21Value& value, std::string& out);
bool formatPart21Real(double value, std::string& out);
bool writePart21String(std::string_view text, std::string& out);

}  // namespace morvi::step
