#include "document/persistence/native_document_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvi::document::persistence {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes modelMagic = {'O', 'S', 'V', 'A', 'D', 0x0D, 0x0A, 0x1A};

Bytes model(std::uint8_t kind, std::size_t tail = 0) {
    Bytes out = modelMagic;
    out.insert(out.end(), {9, 9, 9, 9, kind});
    out.resize(out.size() + tail, 0x5A);
    return out;
}

// A history header whose form field is `form` and whose offset field is `at`.
Bytes history(std::uint16_t form, std::uint32_t at) {
    Bytes out = {'O', 'S', 'V', 'H', 'I', 'S', 'T', '1', 0, 0};
    out.push_back(static_cast<std::uint8_t>(form));
    out.push_back(static_cast<std::uint8_t>(form >> 8));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
    return out;
}

Bytes historyWithModel(std::uint8_t kind) {
    Bytes out = history(1, 20);
    out.resize(20, 0);
    const Bytes m = model(kind);
    out.insert(out.end(), m.begin(), m.end());
    return out;
}

// A history whose model sits in a content segment at offset 16.
Bytes historyWithSegment(std::uint8_t kind, std::uint8_t segmentFlag, const std::string& tag = "OSEG") {
    Bytes out = history(2, 16);
    out.insert(out.end(), tag.begin(), tag.end());
    out.resize(16 + 33, 0);
    out[16 + 24] = segmentFlag;
    const Bytes m = model(kind);
    out.insert(out.end(), m.begin(), m.end());
    return out;
}

Bytes prefix(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(NativeDocumentKindTest, ModelAndHistoryBytesGiveTheirKindOrNothing) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<DocumentKind> expected;
    };
    const Bytes segment = historyWithSegment(3, 1);
    const std::vector<Case> cases = {
        {"empty", {}, std::nullopt},
        {"seven bytes", Bytes(7, 'O'), std::nullopt},
        {"model magic alone", modelMagic, std::nullopt},
        {"model of twelve bytes", prefix(model(3), 12), std::nullopt},
        {"drawing", model(3), DocumentKind::drawing},
        {"kind 4", model(4), std::nullopt},
        {"none", model(0), DocumentKind::none},
        {"part with a long tail", model(1, 4096), DocumentKind::part},
        {"damaged magic",
         [] {
             Bytes b = model(1);
             b[5] = 0x0A;
             return b;
         }(),
         std::nullopt},
        {"history header only", history(1, 20), std::nullopt},
        {"history of fifteen bytes", prefix(history(1, 20), 15), std::nullopt},
        {"history offset at the end", history(1, 16), std::nullopt},
        {"history offset beyond the end", history(1, 0xFFFFFFFFU), std::nullopt},
        {"history with an assembly", historyWithModel(2), DocumentKind::assembly},
        {"history model one byte short", prefix(historyWithModel(2), 32), std::nullopt},
        {"history pointing at no magic",
         [] {
             Bytes b = historyWithModel(2);
             b[20] = 'X';
             return b;
         }(),
         std::nullopt},
        {"segment with a drawing", segment, DocumentKind::drawing},
        {"segment flag zero", historyWithSegment(3, 0), std::nullopt},
        {"segment flag two", historyWithSegment(3, 2), std::nullopt},
        {"segment with another tag", historyWithSegment(3, 1, "OSEH"), std::nullopt},
        {"segment model one byte short", prefix(segment, segment.size() - 1), std::nullopt},
        {"segment cut inside its header", prefix(segment, 16 + 32), std::nullopt},
        {"segment with kind 9", historyWithSegment(9, 1), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(probeNativeDocumentKind(c.bytes), c.expected) << c.name;
}

TEST(NativeDocumentKindTest, AModelIsReadFromItsFirstThirteenBytesOnly) {
    // Only the first 13 bytes are handed over: what follows cannot matter.
    const Bytes whole = model(2, 300);
    EXPECT_EQ(probeNativeDocumentKind(std::span(whole).first(13)), DocumentKind::assembly);
    EXPECT_EQ(probeNativeDocumentKind(std::span(whole).first(256)), DocumentKind::assembly);
}

}  // namespace
}  // namespace morvi::document::persistence
