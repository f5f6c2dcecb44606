#include "document/features/extrusion_kind_name.h"

namespace morvi::document {

std::string_view extrusionFeatureKindName(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::revolve:
            return "Revolve";
        case FeatureKind::sweep:
            return "Sweep";
        case FeatureKind::loft:
            return "Loft";
        case FeatureKind::surfaceExtrude:
            return "Surface Extrude";
        case FeatureKind::surfaceRevolve:
            return "Surface Revolve";
        case FeatureKind::surfaceSweep:
            return "Surface Sweep";
        case FeatureKind::surfaceLoft:
            return "Surface Loft";
        case FeatureKind::fill:
            return "Fill";
        case FeatureKind::hole:
            return "Hole";
        case FeatureKind::rib:
            return "Rib";
        case FeatureKind::splitLine:
            return "Split Line";
        case FeatureKind::emboss:
            return "Emboss";
        case FeatureKind::sheetMetalBase:
            return "Sheet Metal Base";
        default:
            return "Extrude";
    }
}

}  // namespace morvi::document
