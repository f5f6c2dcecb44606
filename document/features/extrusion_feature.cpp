#include "document/features/extrusion_feature.h"

namespace morvi::document {

bool operator==(const ExtrusionFeature&, const ExtrusionFeature&) = default;

FeatureKind ExtrusionFeature::kind() const noexcept {
    const ExtrusionParameters& p = parameters;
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
