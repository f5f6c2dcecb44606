#pragma once

// Whether a document is a part, an assembly or a drawing, and which feature
// kinds each takes.

#include "document/features/feature_kind.h"
#include "document/persistence/native_document_kind.h"

namespace morvi::document {

class DocumentState;

// Decided by the first feature that is not the origin: drawing kinds make a
// drawing, components an assembly, anything else a part; none without one.
[[nodiscard]] DocumentKind documentKind(const DocumentState& state);

// The origin fits every document. A document without a kind takes all but
// drawing views and parts lists (a drawing starts with a sheet); a part all
// but components and drawing kinds; an assembly only components; a drawing
// only sheets, views and parts lists.
[[nodiscard]] bool featureKindFitsDocument(DocumentKind document, FeatureKind feature) noexcept;

}  // namespace morvi::document
