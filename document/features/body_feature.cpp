#include "document/features/body_feature.h"

#include <cmath>
#include <stdexcept>

namespace morvi::document {

void BodyFeature::checkSource() const {
    if (sourceName.empty()) throw std::invalid_argument("Import source name cannot be empty");
    if (!std::isfinite(uncertainty) || uncertainty < 0.0)
        throw std::invalid_argument("Import uncertainty must be finite and non-negative");
}

bool operator==(const BodyFeature&, const BodyFeature&) = default;
bool operator==(const ImportedBrepFeature&, const ImportedBrepFeature&) = default;

}  // namespace morvi::document
