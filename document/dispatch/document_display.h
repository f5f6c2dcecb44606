#pragma once

// The display of one document state. Only the revision it was derived for is
// kept yet; the meshes, sketch curves and body list join it with the display
// builder.

#include "document/records/document_ids.h"

namespace morvi::document {

struct DocumentDisplay {
    RevisionId revision;

    friend bool operator==(const DocumentDisplay&, const DocumentDisplay&) = default;
};

}  // namespace morvi::document
