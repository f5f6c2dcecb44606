#include "document/drawing/drawing_features.h"

namespace morvi::document {

bool sameEntityReference(const AnnotationReference& a, const AnnotationReference& b) noexcept {
    return a.kind == b.kind && a.entity == b.entity && a.pointKind == b.pointKind;
}

}  // namespace morvi::document
