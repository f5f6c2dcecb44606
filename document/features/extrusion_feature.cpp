#include "document/features/extrusion_feature.h"

namespace morvi::document {

bool operator==(const ExtrusionFeature&, const ExtrusionFeature&) = default;

FeatureKind ExtrusionFeature::kind() const noexcept { return extrusionKindOf(parameters); }

}  // namespace morvi::document
