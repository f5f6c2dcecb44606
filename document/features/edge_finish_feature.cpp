#include "document/features/edge_finish_feature.h"

namespace morvi::document {

bool operator==(const EdgeFinishFeature&, const EdgeFinishFeature&) = default;

}  // namespace morvi::document
