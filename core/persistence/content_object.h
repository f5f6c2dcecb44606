#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace morvi::document::persistence {

// Names a content object by its bytes. Tables are keyed by the digest alone;
// the length and checksum catch a digest that names two different contents.
struct ContentObjectKey {
    std::uint64_t digest = 0;
    std::uint64_t length = 0;
    std::uint32_t checksum = 0;

    friend bool operator==(const ContentObjectKey&, const ContentObjectKey&) = default;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The stored form of one object: raw DEFLATE when that is strictly shorter
// than the bytes, otherwise the bytes themselves.
struct EncodedContentObject {
    ContentObjectKey key;
    bool compressed = false;
    SharedBytes stored;
};

// An object as a history file's table holds it: its key and its plain bytes.
struct ContentObjectEntry {
    ContentObjectKey key;
    SharedBytes bytes;
};

using ContentObjectTable = std::unordered_map<std::uint64_t, ContentObjectEntry>;
using ContentObjectMemo = std::unordered_map<std::uint64_t, EncodedContentObject>;

ContentObjectKey contentObjectKey(std::span<const std::uint8_t> bytes);

// Stored form of the object; with a memo, an object encoded before under the
// same key is returned without compressing again.
EncodedContentObject encodeContentObject(const ContentObjectKey& key, std::span<const std::uint8_t> bytes,
                                         ContentObjectMemo* memo = nullptr);

}  // namespace morvi::document::persistence
