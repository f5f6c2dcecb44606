#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "step/part21/part21_position.h"
#include "step/part21/part21_value.h"
#include "step/part21/step_diagnostic.h"

namespace morvi::step {

struct Part21Limits;

struct Part21EntityRecord {
    std::string name;  // upper case
    std::vector<Part21Value> parameters;
    Part21Range range;
};

// One record for a simple instance, two or more for a complex one.
struct Part21Instance {
    std::uint64_t id = 0;
    std::vector<Part21EntityRecord> records;
    Part21Range range;
};

struct Part21DataSection {
    std::vector<Part21Value> parameters;
    std::vector<Part21Instance> instances;
    Part21Range range;
};

struct Part21InstanceIndexEntry {
    std::uint64_t id = 0;
    std::uint64_t section = 0;
    std::uint64_t position = 0;
};

// A whole exchange structure. Immutable once indexed: the index points into
// the section vectors, so a graph whose vectors are edited must be indexed
// again.
struct Part21Graph {
    std::vector<Part21EntityRecord> header;
    std::vector<Part21DataSection> dataSections;
    std::vector<Part21InstanceIndexEntry> instanceIndex;  // sorted by id, unique

    // The instance with that identifier, or null. Needs an indexed graph.
    [[nodiscard]] const Part21Instance* find(std::uint64_t id) const;

    // Builds the index, refuses duplicate identifiers and resolves every
    // reference inside the entity instances; empty on success, else one
    // diagnostic.
    std::vector<StepDiagnostic> indexInstances(const Part21Limits& limits);
};

struct Part21ParseResult {
    std::optional<Part21Graph> graph;
    std::vector<StepDiagnostic> diagnostics;
};

struct Part21WriteResult {
    std::optional<std::string> text;
    std::vector<StepDiagnostic> diagnostics;
};

// The text without leading and trailing spaces, tabs, carriage returns and
// line feeds (only those four).
[[nodiscard]] std::string trimPart21Text(std::string_view text);

}  // namespace morvi::step
