// Imports arbitrary parsed files: nothing may crash or throw, a model comes
// exactly with no error diagnostic and a valid final report, and a refused
// candidate's report travels only with a validation failure.
#include <cstddef>
#include <cstdint>

#include "step/ap242/ap242_import.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi;
    step::Part21Limits limits = step::part21ExchangeLimits;
    limits.maxNestingDepth = 32;
    limits.maxValues = 100000;
    const step::Part21ParseResult parsed = step::parsePart21(reinterpret_cast<const char*>(data), size, limits);
    if (!parsed.graph) return 0;
    topology::BrepLimits brepLimits = topology::wholeBodyBrepLimits();
    brepLimits.maxFaces = brepLimits.maxEdges = brepLimits.maxEdgeUses = 10000;
    const application::Ap242ImportResult result =
        application::importAp242Model(*parsed.graph, 1, topology::BrepValidationPolicy{}, brepLimits, {});
    bool refused = false;
    for (const application::Ap242Diagnostic& d : result.diagnostics) refused = refused || d.severity == 1;
    if (result.model.has_value() == refused) __builtin_trap();
    if (result.model && (!result.model->brep || !result.model->validation.valid || !result.validation))
        __builtin_trap();
    return 0;
}
