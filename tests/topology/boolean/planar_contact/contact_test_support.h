#pragma once

// What the planar contact stage tests share: a run's bounds at unit scale,
// and operands placed into one B-rep with their faces found by plane.

#include <memory>
#include <vector>

#include "topology/boolean/planar_contact/planar_contact_frame.h"

namespace morvi::topology::planar_contact_detail {

// Bounds with the tolerances of a unit-scale model placed under the
// default policy.
struct UnitScaleBounds : Bounds {
    explicit UnitScaleBounds(bool curved = true);
};

struct PlacedForContact {
    std::shared_ptr<const Brep> brep;
    std::unique_ptr<Bounds> bounds;

    [[nodiscard]] const Shell& shell(std::size_t body) const;
    // The face of body `body` on the horizontal plane at z, facing up or down.
    [[nodiscard]] const Face& horizontal(std::size_t body, double z, bool up) const;
};

// Places the operands with curved support on; throws when they do not place.
[[nodiscard]] PlacedForContact placeForContact(const std::vector<SolidUnionOperand>& operands);

}  // namespace morvi::topology::planar_contact_detail
