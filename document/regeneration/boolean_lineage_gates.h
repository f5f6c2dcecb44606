#pragma once

// Which features keep a Boolean lineage on their bodies (by kind and topology
// naming version), and the state-wide check that the bodies agree with it.

namespace morvi::document {

class DocumentState;
class FeatureRecord;

[[nodiscard]] bool recordsBooleanLineage(const FeatureRecord& feature);
// Outputs are keyed by all their sources, not only retained single sources.
[[nodiscard]] bool matchesCompleteConstruction(const FeatureRecord& feature);

// A body has a lineage exactly when its producer records lineage and has
// input bodies (a suppressed producer may keep or lack it), and every lineage
// is valid. Throws "Boolean lineage does not match the feature naming
// version" or the validation's texts.
void checkLineageNamingVersions(const DocumentState& state);

}  // namespace morvi::document
