#pragma once
// A builder context over a small graph without running the semantic
// resolution: the model carries only the units and the placement.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/part21/part21_graph.h"

namespace morvi::step::test {

// The limits the AP242 import passes.
[[nodiscard]] topology::BrepLimits ap242ImportLimits();

[[nodiscard]] application::Ap242SemanticModel unitsModel(double millimetresPerUnit, double radiansPerUnit,
                                                         std::optional<geometry::Transform3> placement = {});

// Owns the graph the context reads.
struct BuilderContext {
    std::unique_ptr<Part21Graph> graph;
    std::unique_ptr<application::Ap242BrepBuilder> context;

    // Throws std::logic_error for an identifier the graph lacks, so that a
    // fixture that failed to parse fails its test rather than the run.
    [[nodiscard]] const Part21Instance& instance(std::uint64_t id) const;
};

// DATA lines in a minimal file; the context is made in the given units.
[[nodiscard]] BuilderContext builderContext(std::string_view data, double millimetresPerUnit = 1.0,
                                            double radiansPerUnit = 1.0,
                                            std::optional<geometry::Transform3> placement = {},
                                            std::function<bool()> cancel = {});

}  // namespace morvi::step::test
