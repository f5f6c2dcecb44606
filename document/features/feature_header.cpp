#include "document/features/feature_header.h"

namespace morvi::document {

bool operator==(const FeatureHeader& a, const FeatureHeader& b) noexcept {
    if (a.id != b.id || a.kind != b.kind || a.name != b.name || a.deletable != b.deletable ||
        a.suppressible != b.suppressible || a.movable != b.movable || a.parameterSchema != b.parameterSchema ||
        a.evaluatorVersion != b.evaluatorVersion || a.topologyNamingVersion != b.topologyNamingVersion)
        return false;
    return !producesBodies(a.kind) || a.identityRevision == b.identityRevision;
}

}  // namespace morvi::document
