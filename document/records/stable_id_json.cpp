#include "document/records/stable_id_json.h"

#include <string>

namespace morvi::document {

ai::json::Value stableIdJson(std::uint64_t namespaceWord, std::uint64_t value) {
    ai::json::Object object;
    object.emplace("namespace", std::to_string(namespaceWord));
    object.emplace("value", std::to_string(value));
    return object;
}

}  // namespace morvi::document
