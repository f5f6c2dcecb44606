#include "document/bodies/boolean_lineage.h"

#include <type_traits>

namespace morvi::document {

TopologyKind topologyKind(const TopologyRef& ref) noexcept {
    if (ref.index() == 0) return TopologyKind::none;
    return static_cast<TopologyKind>(ref.index() - 1);
}

geometry::StableId<EntityIdTag> topologyWords(const TopologyRef& ref) noexcept {
    return std::visit(
        [](const auto& id) -> geometry::StableId<EntityIdTag> {
            if constexpr (std::is_same_v<std::decay_t<decltype(id)>, std::monostate>) {
                return {};
            } else {
                return retagged<EntityIdTag>(id);
            }
        },
        ref);
}

TopologyRef topologyRefOf(TopologyKind kind, std::uint64_t namespaceWord, std::uint64_t value) noexcept {
    switch (kind) {
        case TopologyKind::face:
            return FaceId(namespaceWord, value);
        case TopologyKind::edge:
            return EdgeId(namespaceWord, value);
        case TopologyKind::vertex:
            return VertexId(namespaceWord, value);
        case TopologyKind::none:
            break;
    }
    return std::monostate{};
}

}  // namespace morvi::document
