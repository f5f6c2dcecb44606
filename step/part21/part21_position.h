#pragma once

#include <cstdint>

namespace morvi::step {

// A place in the input text: byte offset from 0, line and column from 1
// (columns count bytes, so a two-byte character advances by 2).
struct Part21Position {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;

    friend bool operator==(const Part21Position&, const Part21Position&) = default;
};

// {0, 1, 1} to {0, 1, 1} means "no position": programmatic graphs and
// diagnostics that concern no input carry it.
struct Part21Range {
    Part21Position begin;
    Part21Position end;

    friend bool operator==(const Part21Range&, const Part21Range&) = default;
};

inline constexpr Part21Range noPart21Position{};

}  // namespace morvi::step
