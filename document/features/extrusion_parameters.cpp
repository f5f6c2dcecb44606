#include "document/features/extrusion_parameters.h"

#include "document/profiles/chosen_curves.h"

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

bool ExtrusionParameters::usesCurveChainKeys() const {
    if (!loft) return false;
    if (loft->chain || isCurveChainKey(profileKey)) return true;
    for (const LoftSection& section : loft->sections) {
        if (section.chain || isCurveChainKey(section.profileKey)) return true;
    }
    for (const LoftGuide& guide : loft->guides) {
        if (isCurveChainKey(guide.key)) return true;
    }
    return false;
}

std::vector<BodyId> ExtrusionParameters::inputBodies() const {
    std::vector<BodyId> bodies = targets;
    if (combineBody) bodies.push_back(*combineBody);
    return bodies;
}

}  // namespace morvi::document
