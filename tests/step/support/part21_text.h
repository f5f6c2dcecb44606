#pragma once
// Small helpers for tests of the STEP reader and writer: parsing a text,
// wrapping DATA lines in a minimal file, and comparing graphs by content.

#include <string>
#include <string_view>
#include <vector>

#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"

namespace morvi::step::test {

// What programmatic records and values carry.
inline constexpr Part21Range none = noPart21Position;

[[nodiscard]] Part21EntityRecord record(std::string name, std::vector<Part21Value> parameters = {});

// The three standard header records and one DATA section holding `data`.
[[nodiscard]] std::string minimalPart21File(std::string_view data);

[[nodiscard]] Part21ParseResult parseText(std::string_view text, const Part21Limits& limits = part21ExchangeLimits);

// The graph of a text that must parse; fails the calling test otherwise.
[[nodiscard]] Part21Graph parsedGraph(std::string_view text);

// Empty when the graphs hold the same header, sections, instances, ids,
// order and values (reals bit for bit, texts byte for byte); otherwise where
// they first differ. Ranges are not compared.
[[nodiscard]] std::string graphContentDifference(const Part21Graph& a, const Part21Graph& b);

}  // namespace morvi::step::test
