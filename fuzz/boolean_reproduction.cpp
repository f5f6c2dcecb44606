// Reads arbitrary bytes as a Boolean reproduction file. Every input must be
// refused with a standard exception or read; a record that reads formats to
// a file that reads again to the same request.

#include "topology/boolean/boolean_reproduction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi::topology;
    BooleanReproduction record;
    try {
        record = readBooleanReproduction(std::span<const std::uint8_t>(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<std::uint8_t> again;
    try {
        again = formatBooleanReproduction(record);
    } catch (const std::exception&) {
        // Tables that decode need not encode (a count within the reading
        // limits may still break an encoding limit).
        return 0;
    }
    const BooleanReproduction reread = readBooleanReproduction(again);
    if (reread.operands.size() != record.operands.size() || reread.code != record.code ||
        reread.failureFaces != record.failureFaces || reread.limits != record.limits)
        std::abort();
    return 0;
}
