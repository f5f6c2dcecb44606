#pragma once

// The display of one document state. The revision it was derived for and,
// for an import, the meshes of its new bodies are kept yet; the sketch curves
// and the body list join it with the display builder.

#include <memory>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::display {
struct DisplayMesh;
}

namespace morvi::document {

struct DocumentDisplay {
    RevisionId revision;
    // Compared by the list shared; may be null.
    std::shared_ptr<const std::vector<display::DisplayMesh>> meshes = nullptr;

    friend bool operator==(const DocumentDisplay&, const DocumentDisplay&) = default;
};

}  // namespace morvi::document
