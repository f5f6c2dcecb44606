#include "document/features/extrusion_parameters.h"

namespace morvi::document {

ExtrusionParameters::ExtrusionParameters() = default;
ExtrusionParameters::ExtrusionParameters(const ExtrusionParameters&) = default;
ExtrusionParameters::ExtrusionParameters(ExtrusionParameters&&) noexcept = default;
ExtrusionParameters& ExtrusionParameters::operator=(const ExtrusionParameters&) = default;
ExtrusionParameters& ExtrusionParameters::operator=(ExtrusionParameters&&) noexcept = default;
ExtrusionParameters::~ExtrusionParameters() = default;

bool operator==(const ExtrusionParameters&, const ExtrusionParameters&) = default;

bool ExtrusionParameters::primaryUpToFace() const noexcept {
    return extent == ExtrusionExtent::upToFace ||
           (extent == ExtrusionExtent::twoSided && primarySideExtent == ExtrusionExtent::upToFace);
}

bool ExtrusionParameters::oppositeUpToFace() const noexcept {
    return extent == ExtrusionExtent::twoSided && oppositeSideExtent == ExtrusionExtent::upToFace;
}

bool ExtrusionParameters::usesSideExtents() const noexcept {
    return extent == ExtrusionExtent::twoSided &&
           (primarySideExtent != ExtrusionExtent::blind || oppositeSideExtent != ExtrusionExtent::blind);
}

std::vector<BodyId> ExtrusionParameters::inputBodies() const {
    std::vector<BodyId> bodies = targets;
    if (combineBody) bodies.push_back(*combineBody);
    return bodies;
}

}  // namespace morvi::document
