#pragma once

// Keeps the selected region keys of an extrusion-family feature valid after
// its profile sketch changed, and lets an Extrude take in the areas its
// sketch gained. Both compare the current profile sketch with its versions in
// the candidate old states ({baseline, committed head}, either may be null).
// Neither throws for regions that cannot be computed or matched: the keys
// then stay as they were, and the feature's own refresh reports the problem.

#include <span>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;

// Replaces each key no current region has by the key of the one current
// region that holds all interior sample points of the old region with that
// key; when any lost key cannot be placed so, every key stays.
void remapExtrusionRegionKeys(DocumentState& state, const FeatureId& feature,
                              std::span<const DocumentState* const> candidates);

// Adds to an Extrude's keys every current region that lies wholly outside
// the old versions' regions (new area); an Extrude that makes new bodies
// takes only the areas that join its existing region groups.
void extendExtrudeRegions(DocumentState& state, const FeatureId& feature,
                          std::span<const DocumentState* const> candidates);

}  // namespace morvi::document
