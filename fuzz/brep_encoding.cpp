// Decodes arbitrary bytes as native B-rep tables. Every input must either be
// refused with an invalid-argument exception or decode to tables whose
// encoding decodes again to the same encoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "topology/brep.h"
#include "topology/encoding/brep_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi::topology;
    const ModelDocumentLimits limits;
    std::vector<std::uint8_t> first;
    try {
        BrepByteReader in(std::span<const std::uint8_t>(data, size));
        first = encodeBrep(*makeBrep(readBrepTables(in, limits)), limits);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    BrepByteReader again(first);
    const std::vector<std::uint8_t> second = encodeBrep(*makeBrep(readBrepTables(again, limits)), limits);
    if (second != first || again.remaining() != 0) std::abort();
    return 0;
}
