#include "topology/boolean/planar_contact/coplanar_entry_contact.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_clearance.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

using namespace planar_contact_detail;

// The shell whose face list holds `face`; the last one when several do.
const Shell* shellHolding(const Brep& brep, const FaceId& face) {
    const Shell* found = nullptr;
    for (const Shell& shell : brep.storage.shells) {
        if (std::find(shell.faces.begin(), shell.faces.end(), face) != shell.faces.end()) found = &shell;
    }
    return found;
}

bool entersFlush(Bounds& bounds, const Brep& brep, const FaceId& faceA, const FaceId& faceB, double linear) {
    const Face* a = brep.findFace(faceA);
    const Face* b = brep.findFace(faceB);
    if (a == nullptr || b == nullptr) return false;
    const geometry::PlanarSurface* planeA = planeOf(brep, *a);
    const geometry::PlanarSurface* planeB = planeOf(brep, *b);
    if (planeA == nullptr || planeB == nullptr) return false;
    const Shell* shellA = shellHolding(brep, faceA);
    const Shell* shellB = shellHolding(brep, faceB);
    if (shellA == nullptr || shellB == nullptr || shellA->id == shellB->id || shellA->role != ShellRole::outer ||
        shellB->role != ShellRole::outer)
        return false;
    const geometry::Vector3 nA = outwardNormal(*planeA, *a, *shellA);
    const geometry::Vector3 nB = outwardNormal(*planeB, *b, *shellB);
    double scale = 1.0;
    for (const Vertex& vertex : brep.storage.vertices)
        scale = std::max(scale, geometry::toVector(vertex.position).length());
    bounds.coplanarTolerance = 2.842170943040401e-14 * scale;
    bounds.contactTolerance = std::max(linear, 8 * bounds.coplanarTolerance);
    if ((nA - nB).length() > 1e-12) return false;
    const geometry::Point3& oA = planeA->placement().origin();
    if (std::abs(geometry::dot(nA, planeB->placement().origin() - oA)) > bounds.coplanarTolerance) return false;
    if (!footprintContained(bounds, brep, *a, *b, nA, false, nullptr)) return false;
    Shell target = *shellA;
    target.faces = {faceA};
    return unionContactClear(bounds, brep, target, *shellB, *b, oA, -nA, planeA->placement().xDirection(),
                             planeA->placement().yDirection());
}

}  // namespace

bool coplanarEntryContact(const Brep& brep, const FaceId& faceA, const FaceId& faceB, BrepValidationPolicy policy,
                          SolidUnionLimits limits, std::function<bool()> cancel) {
    Bounds bounds(limits, std::move(cancel));
    try {
        return entersFlush(bounds, brep, faceA, faceB, policy.tolerance.linear);
    } catch (const Failure&) {
        return false;
    }
}

bool contactFaceKept(SolidBooleanOperation operation, bool sameMaterialSide, bool firstOfPair,
                     bool pairFirstOnFirstOperand) {
    switch (operation) {
        case SolidBooleanOperation::unite:
        case SolidBooleanOperation::intersect:
            return sameMaterialSide && firstOfPair;
        case SolidBooleanOperation::subtract:
            return !sameMaterialSide && firstOfPair == pairFirstOnFirstOperand;
    }
    throw std::invalid_argument("Unknown contact Boolean operation");
}

}  // namespace morvi::topology
