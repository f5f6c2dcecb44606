#pragma once

// What measurement and in-place editing ask of a state about its bodies:
// whether an active feature has used a body up, and which material a body
// has.

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
struct Material;

// True when an active feature lists the body among the bodies it takes in
// and replaces (featureInputBodies).
[[nodiscard]] bool consumesBody(const DocumentState& state, const BodyId& body);

// The material assigned to a solid body whose producer carries its B-rep;
// the "none" material otherwise, or when no assignment or no such material
// exists. Never fails.
[[nodiscard]] const Material& materialOfBody(const DocumentState& state, const BodyId& body);

}  // namespace morvi::document
