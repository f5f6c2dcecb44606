#pragma once

// Removes from a feature's published bodies the records of seam edges and
// seam-only vertices that an older naming rule or a refresh left behind.

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;

// Idempotent; never touches face records, body identities or lineage
// sources. Only lineage outputs naming a removed edge or vertex go.
void pruneSeamEntities(DocumentState& state, const FeatureId& feature);

}  // namespace morvi::document
