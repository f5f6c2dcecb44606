#include "document/assembly/component_identity.h"

#include "document/features/feature_record.h"
#include "geometry/ids/split_mix64.h"

namespace morvi::document {

namespace {

constexpr std::uint64_t componentIdentitySeed = 0x6173736D65626C79ULL;

}  // namespace

std::uint64_t mixIdentityWord(std::uint64_t x, std::uint64_t word) noexcept {
    return geometry::splitMix64(geometry::splitMix64(word) ^ x);
}

std::uint64_t componentEntityIdValue(const FeatureId& component, std::uint8_t kind, std::uint64_t sourceNamespace,
                                     std::uint64_t sourceValue) noexcept {
    std::uint64_t x = componentIdentitySeed;
    for (const std::uint64_t word : {component.namespaceWord(), component.value(), std::uint64_t(kind),
                                     sourceNamespace, sourceValue})
        x = mixIdentityWord(x, word);
    return x | (std::uint64_t(1) << 63);
}

std::uint8_t componentStateByte(const FeatureRecord& feature) noexcept {
    const BodyFeature* body = asBodyFeature(&feature);
    if (body == nullptr || !body->componentSource) return 0;
    return body->componentSource->visibility;
}

bool featureHasBodies(const FeatureRecord& feature) noexcept {
    const BodyFeature* body = asBodyFeature(&feature);
    return body != nullptr && body->brep != nullptr && !body->bodies.empty();
}

}  // namespace morvi::document
