#pragma once

// The bodies a state's display lists: every active result body, in
// publication order, whatever its display mode. The display builder will
// keep this list in `DocumentDisplay`; until then it is derived here.

#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;

[[nodiscard]] std::vector<BodyId> displayBodyReferences(const DocumentState& state);

}  // namespace morvi::document
