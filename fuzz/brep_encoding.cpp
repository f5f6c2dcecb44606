// Decodes arbitrary bytes as native B-rep tables and as an imported feature
// record. Every input must either be refused with an invalid-argument
// exception or decode; decoded tables must encode to bytes that decode again,
// without error, to an encoding of the same length. (Bytes may differ: a
// hostile frame that is unit and orthogonal only within the stored-frame
// tolerance is re-orthogonalised on the next read.)

#include "topology/encoding/brep_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "document/persistence/imported_feature_record.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace {

void decodeTables(std::span<const std::uint8_t> bytes, const morvi::topology::ModelDocumentLimits& limits) {
    using namespace morvi::topology;
    std::vector<std::uint8_t> first;
    try {
        BrepByteReader in(bytes);
        first = encodeBrep(*makeBrep(readBrepTables(in, limits)), limits);
    } catch (const std::invalid_argument&) {
        return;
    }
    BrepByteReader again(first);
    const std::vector<std::uint8_t> second = encodeBrep(*makeBrep(readBrepTables(again, limits)), limits);
    if (second.size() != first.size() || again.remaining() != 0) std::abort();
}

void decodeFeature(std::span<const std::uint8_t> bytes, const morvi::topology::ModelDocumentLimits& limits) {
    using namespace morvi::topology;
    const EvaluatedBrepTable table;
    try {
        (void)decodeImportedFeature(bytes, {}, morvi::geometry::GeometryTolerance{}, limits, &table);
    } catch (const std::invalid_argument&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const morvi::topology::ModelDocumentLimits limits;
    const std::span<const std::uint8_t> bytes(data, size);
    decodeTables(bytes, limits);
    decodeFeature(bytes, limits);
    return 0;
}
