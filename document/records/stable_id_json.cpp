#include "document/records/stable_id_json.h"

#include <string>

#include "core/json/value.h"

namespace morvi::document {

ai::json::Value stableIdJson(std::uint64_t namespaceWord, std::uint64_t value) {
    ai::json::Object object;
    object.emplace("namespace", ai::json::Value(std::to_string(namespaceWord)));
    object.emplace("value", ai::json::Value(std::to_string(value)));
    return ai::json::Value(std::move(object));
}

}  // namespace morvi::document
