#include "document/features/feature_kind.h"

namespace morvi::document {

namespace {

bool within(FeatureKind kind, std::uint32_t first, std::uint32_t last) noexcept {
    return kindNumber(kind) >= first && kindNumber(kind) <= last;
}

}  // namespace

bool producesBodies(FeatureKind kind) noexcept {
    if (!isKnownFeatureKind(kind)) return false;
    switch (kind) {
        case FeatureKind::origin:
        case FeatureKind::sketch:
        case FeatureKind::coordinateSystem:
        case FeatureKind::deleteBodies:
        case FeatureKind::saveBodies:
            return false;
        default:
            return !within(kind, 48, 52);
    }
}

bool isBodyOperationKind(FeatureKind kind) noexcept {
    return within(kind, 12, 15) || within(kind, 21, 34) || kind == FeatureKind::scaleBodies || within(kind, 41, 47);
}

bool isBodyInstanceKind(FeatureKind kind) noexcept {
    return isBodyOperationKind(kind) && kind != FeatureKind::deleteBodies && kind != FeatureKind::saveBodies;
}

bool isExtrusionFamilyKind(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::extrude:
        case FeatureKind::revolve:
        case FeatureKind::sweep:
        case FeatureKind::loft:
        case FeatureKind::sheetMetalBase:
            return true;
        default:
            return within(kind, 16, 20) || within(kind, 35, 38);
    }
}

int recordAlternativeOfKind(FeatureKind kind) noexcept {
    if (!isKnownFeatureKind(kind)) return -1;
    switch (kind) {
        case FeatureKind::origin:
            return 0;
        case FeatureKind::importedBrep:
        case FeatureKind::partComponent:
        case FeatureKind::assemblyComponent:
            return 1;
        case FeatureKind::sketch:
            return 2;
        case FeatureKind::coordinateSystem:
            return 4;
        case FeatureKind::bodyBoolean:
            return 5;
        case FeatureKind::chamfer:
        case FeatureKind::fillet:
            return 6;
        case FeatureKind::deleteBodies:
            return 8;
        case FeatureKind::saveBodies:
            return 9;
        case FeatureKind::drawingSheet:
            return 10;
        case FeatureKind::drawingView:
            return 11;
        case FeatureKind::partsList:
            return 12;
        default:
            return isExtrusionFamilyKind(kind) ? 3 : 7;
    }
}

}  // namespace morvi::document
