// Parses arbitrary bytes under small limits; a refusal is exactly one
// diagnostic, and whatever parses writes back to text that parses to the
// same text again.
#include "step/part21/part21_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi::step;
    Part21Limits limits = part21ExchangeLimits;
    limits.maxTokenBytes = 4096;
    limits.maxStringBytes = 4096;
    limits.maxNestingDepth = 32;
    limits.maxValues = 100000;
    const Part21ParseResult result = parsePart21(reinterpret_cast<const char*>(data), size, limits);
    if (result.graph.has_value() != result.diagnostics.empty()) __builtin_trap();
    if (!result.graph) {
        if (result.diagnostics.size() != 1 || result.diagnostics[0].range.end.offset > size) __builtin_trap();
        return 0;
    }
    for (const Part21InstanceIndexEntry& entry : result.graph->instanceIndex)
        if (result.graph->find(entry.id) == nullptr) __builtin_trap();
    const Part21WriteResult written = writePart21(*result.graph, {});
    // A parsed graph is always writable: its strings are UTF-8 and its numbers within the limits.
    if (!written.text) __builtin_trap();
    const Part21ParseResult again = parsePart21(written.text->data(), written.text->size(), part21ExchangeLimits);
    if (!again.graph) __builtin_trap();
    const Part21WriteResult rewritten = writePart21(*again.graph, {});
    if (!rewritten.text || *rewritten.text != *written.text) __builtin_trap();
    return 0;
}
