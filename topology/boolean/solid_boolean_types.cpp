#include "topology/boolean/solid_boolean_types.h"

#include "geometry/kernel/geometry_revision.h"

namespace morvi::topology {

const char* solidBooleanOperationWord(SolidBooleanOperation operation) noexcept {
    switch (operation) {
        case SolidBooleanOperation::unite:
            return "unite";
        case SolidBooleanOperation::subtract:
            return "subtract";
        default:
            return "intersect";
    }
}

std::array<std::uint8_t, 8> SolidUnionCanonicalization::flagBytes() const noexcept {
    auto byte = [](bool flag) { return static_cast<std::uint8_t>(flag ? 1 : 0); };
    return {byte(mergeCoplanarFaces),    byte(mergeCollinearEdges),   byte(mergeCylindricalFaces),
            byte(cylindricalOptions[0]), byte(cylindricalOptions[1]), byte(cylindricalOptions[2]),
            byte(cylindricalOptions[3]), byte(revisionInForce)};
}

SolidUnionCanonicalization newestSolidUnionCanonicalization() noexcept {
    SolidUnionCanonicalization canonicalization;
    canonicalization.mergeCylindricalFaces = true;
    canonicalization.revision = geometry::kNewestGeometryRevision;
    return canonicalization;
}

}  // namespace morvi::topology
