#pragma once

// References of the measurement tests: a body and one of its faces or edges.

#include "document/measurement/measurement_reference.h"

namespace morvi::measurement::testing {

inline EntityReference bodyReference(const document::BodyId& body) {
    EntityReference r;
    r.kind = EntityKind::body;
    r.body = body;
    return r;
}

inline EntityReference faceReference(const document::BodyId& body, const document::FaceId& face) {
    EntityReference r = bodyReference(body);
    r.kind = EntityKind::face;
    r.face = face;
    return r;
}

inline EntityReference edgeReference(const document::BodyId& body, const document::EdgeId& edge) {
    EntityReference r = bodyReference(body);
    r.kind = EntityKind::edge;
    r.edge = edge;
    return r;
}

}  // namespace morvi::measurement::testing
