#pragma once

// What a state read from a model file or a checkpoint brings along besides
// its records: the digests of the feature results that were stored with it,
// and where its reconcile reports the results it evaluated again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/persistence/content_object.h"
#include "document/records/document_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

// A feature whose encoded result B-rep was persisted, and that encoding's
// content digest.
struct StoredResultEntry {
    FeatureId feature;
    persistence::ContentObjectKey digest;

    friend bool operator==(const StoredResultEntry&, const StoredResultEntry&) = default;
};

struct RestoredPublication {
    persistence::ContentObjectKey digest;
    std::shared_ptr<const topology::Brep> brep;
};

struct ContentObjectKeyHash {
    [[nodiscard]] std::size_t operator()(const persistence::ContentObjectKey& key) const noexcept {
        return static_cast<std::size_t>(key.digest ^ (key.length * 0x9E3779B97F4A7C15ull) ^ key.checksum);
    }
};

// The B-rep now published for each stored digest.
using RestoredPublicationMap =
    std::unordered_map<persistence::ContentObjectKey, RestoredPublication, ContentObjectKeyHash>;

struct RestoredResultCounters {
    std::uint64_t checked = 0;     // stored results evaluated again and digested
    std::uint64_t mismatched = 0;  // of those, whose digest differed
};

}  // namespace morvi::document
