#include "document/features/extrusion_parameters.h"

#include <algorithm>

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
    for (const LoftSectionReference& section : loft->sections) {
        if (section.chain || isCurveChainKey(section.profileKey)) return true;
    }
    for (const LoftGuideReference& guide : loft->guides) {
        if (isCurveChainKey(guide.key)) return true;
    }
    return false;
}

std::vector<BodyId> extrusionTargetBodies(const ExtrusionParameters& parameters) {
    std::vector<BodyId> bodies = parameters.targets;
    if (parameters.combineBody) bodies.push_back(*parameters.combineBody);
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    return bodies;
}

FeatureKind extrusionKindOf(const ExtrusionParameters& p) noexcept {
    if (p.surface) {
        if (p.fill) return FeatureKind::fill;
        if (p.loft) return FeatureKind::surfaceLoft;
        if (p.sweep) return FeatureKind::surfaceSweep;
        if (p.revolve) return FeatureKind::surfaceRevolve;
        return FeatureKind::surfaceExtrude;
    }
    if (p.hole) return FeatureKind::hole;
    if (p.rib) return FeatureKind::rib;
    if (p.splitLine) return FeatureKind::splitLine;
    if (p.emboss) return FeatureKind::emboss;
    if (p.sheetMetal) return FeatureKind::sheetMetalBase;
    if (p.loft) return FeatureKind::loft;
    if (p.sweep) return FeatureKind::sweep;
    if (p.revolve) return FeatureKind::revolve;
    return FeatureKind::extrude;
}

}  // namespace morvi::document
