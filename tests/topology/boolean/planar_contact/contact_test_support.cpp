#include "tests/topology/boolean/planar_contact/contact_test_support.h"

#include <cmath>
#include <stdexcept>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

UnitScaleBounds::UnitScaleBounds(bool curved) : Bounds(SolidUnionLimits{}, {}) {
    coplanarTolerance = std::ldexp(1.0, -45);
    contactTolerance = 1e-5;
    curvedSupport = curved;
}

const Shell& PlacedForContact::shell(std::size_t body) const { return firstShellOf(*brep, body); }

const Face& PlacedForContact::horizontal(std::size_t body, double z, bool up) const {
    for (const FaceId& id : shell(body).faces) {
        const Face& face = faceOf(*brep, id);
        const geometry::PlanarSurface* plane = planeOf(*brep, face);
        if (plane == nullptr) continue;
        const geometry::Vector3 n = outwardNormal(*plane, face, shell(body));
        if (std::abs(n.z() - (up ? 1 : -1)) < 1e-12 && std::abs(plane->placement().origin().z() - z) < 1e-12)
            return face;
    }
    throw std::runtime_error("no such face");
}

PlacedForContact placeForContact(const std::vector<SolidUnionOperand>& operands) {
    PlacedForContact placed{nullptr, std::make_unique<Bounds>(SolidUnionLimits{}, std::function<bool()>{})};
    placed.bounds->curvedSupport = true;
    std::optional<PlacedOperands> made = placeOperands(*placed.bounds, operands, 5, {}, {});
    if (!made) throw std::runtime_error("placement failed");
    placed.brep = made->brep;
    return placed;
}

}  // namespace morvi::topology::planar_contact_detail
