#include "document/features/body_operation_features.h"

namespace morvi::document {

bool operator==(const BodyInstanceFeature&, const BodyInstanceFeature&) = default;

}  // namespace morvi::document
