#include "document/sketch/sketch_feature.h"

#include "document/records/world_frame.h"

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

SketchEntity* SketchFeature::findEntity(const SketchEntityId& id) {
    return const_cast<SketchEntity*>(static_cast<const SketchFeature&>(*this).findEntity(id));
}

}  // namespace morvi::document
