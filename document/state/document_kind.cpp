#include "document/state/document_kind.h"

#include "document/state/document_state.h"

namespace morvi::document {

namespace {

bool isDrawingKind(FeatureKind kind) noexcept { return kindNumber(kind) >= 50 && kindNumber(kind) <= 52; }

}  // namespace

DocumentKind documentKind(const DocumentState& state) {
    for (const FeatureRecord& feature : state.features) {
        const FeatureKind kind = feature.kind();
        if (kind == FeatureKind::origin) continue;
        if (isDrawingKind(kind)) return DocumentKind::drawing;
        if (isComponentKind(kind)) return DocumentKind::assembly;
        return DocumentKind::part;
    }
    return DocumentKind::none;
}

bool featureKindFitsDocument(DocumentKind document, FeatureKind feature) noexcept {
    if (feature == FeatureKind::origin) return true;
    switch (document) {
        case DocumentKind::none:
            return feature != FeatureKind::drawingView && feature != FeatureKind::partsList;
        case DocumentKind::part:
            return !isComponentKind(feature) && !isDrawingKind(feature);
        case DocumentKind::assembly:
            return isComponentKind(feature);
        case DocumentKind::drawing:
            return isDrawingKind(feature);
        default:
            return false;
    }
}

}  // namespace morvi::document
