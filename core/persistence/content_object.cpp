#include "core/persistence/content_object.h"

#include "core/codec/crc32c.h"
#include "core/codec/deflate.h"
#include "core/persistence/content_digest.h"

namespace morvi::document::persistence {

ContentObjectKey contentObjectKey(std::span<const std::uint8_t> bytes) {
    return {contentDigest(bytes), bytes.size(), codec::crc32c(bytes)};
}

EncodedContentObject encodeContentObject(const ContentObjectKey& key, std::span<const std::uint8_t> bytes,
                                         ContentObjectMemo* memo) {
    if (memo) {
        const auto it = memo->find(key.digest);
        if (it != memo->end() && it->second.key == key) return it->second;
    }
    EncodedContentObject encoded;
    encoded.key = key;
    std::vector<std::uint8_t> deflated = codec::deflate(bytes);
    if (deflated.size() < bytes.size()) {
        encoded.compressed = true;
        encoded.stored = std::make_shared<const std::vector<std::uint8_t>>(std::move(deflated));
    } else {
        encoded.stored = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    }
    if (memo) (*memo)[key.digest] = encoded;
    return encoded;
}

}  // namespace morvi::document::persistence
