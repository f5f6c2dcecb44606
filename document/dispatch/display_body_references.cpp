#include "document/dispatch/display_body_references.h"

#include <set>

#include "document/bodies/brep_body_record.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"

namespace morvi::document {

std::vector<BodyId> displayBodyReferences(const DocumentState& state) {
    const std::size_t active = activeFeatureCount(state);
    std::vector<BodyId> listed;
    std::set<BodyId> seen;
    for (const BrepBodyRecord& body : state.bodies) {
        if (!seen.insert(body.id).second) continue;
        if (bodyOrigin(state, body.id, active).status == BodyOriginStatus::available) listed.push_back(body.id);
    }
    return listed;
}

}  // namespace morvi::document
