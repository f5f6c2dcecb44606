#include "document/sketch/sketch_feature.h"

#include "document/records/world_frame.h"
#include "document/sketch/sketch_entity_lookup.h"

namespace morvi::document {

SketchFeature::SketchFeature() : frame(worldFrame()) {}
SketchFeature::SketchFeature(const SketchFeature&) = default;
SketchFeature::SketchFeature(SketchFeature&&) noexcept = default;
SketchFeature& SketchFeature::operator=(const SketchFeature&) = default;
SketchFeature& SketchFeature::operator=(SketchFeature&&) noexcept = default;
SketchFeature::~SketchFeature() = default;

bool operator==(const SketchFeature&, const SketchFeature&) = default;

const SketchEntity* SketchFeature::findEntity(const SketchEntityId& id) const {
    for (const SketchEntity& entity : entities) {
        if (sketchEntityId(entity) == id) return &entity;
    }
    return nullptr;
}

SketchEntityLookup SketchEntityLookup::searching(const SketchFeature& sketch) noexcept {
    return {&sketch, [](const void* context, const SketchEntityId& id) {
                return static_cast<const SketchFeature*>(context)->findEntity(id);
            }};
}

SketchEntity* SketchFeature::findEntity(const SketchEntityId& id) {
    return const_cast<SketchEntity*>(static_cast<const SketchFeature&>(*this).findEntity(id));
}

}  // namespace morvi::document
