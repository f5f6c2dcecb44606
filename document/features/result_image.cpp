#include "document/features/result_image.h"

#include "core/persistence/model_document_limits.h"
#include "document/features/body_feature.h"
#include "document/persistence/imported_feature_record.h"

namespace morvi::document {

std::vector<std::uint8_t> encodedResultImage(const BodyFeature& feature) {
    if (!feature.brep) return {};
    BodyFeature image = feature;
    image.header = FeatureHeader{};
    image.bodies.clear();
    return topology::encodeImportedFeature(image, {}, persistence::ModelDocumentLimits{});
}

}  // namespace morvi::document
