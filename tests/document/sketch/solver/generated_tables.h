#pragma once

// Tables the solver tests include that a sympy script works out: the script
// run again, beside the checked-in table.

#include <optional>
#include <string>

namespace morvi::document::testing {

struct GeneratedTable {
    std::string generated;  // what the script prints now
    std::string stored;     // the checked-in table
    int exitStatus = 0;     // the script's
};

// Both paths below tests/document/sketch/solver/; empty when python3-sympy
// is not installed.
[[nodiscard]] std::optional<GeneratedTable> regenerateTable(const std::string& script, const std::string& table);

}  // namespace morvi::document::testing
