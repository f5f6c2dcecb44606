#pragma once

// Solids and sheets whose faces lie on one another for the freeform
// engine's contact tests: blocks under one biquadratic spline lid (each
// block's top face is a trimmed piece of the same lid surface), a sheet of
// two coplanar squares sharing an edge, and a block with a hemispherical
// seat with the hemisphere that fills it.

#include <cstdint>
#include <memory>

#include "topology/brep/brep.h"

namespace morvi::topology::testing {

// The lid over [0, lidX] x [0, lidY]: z = lidZ + bump B(x / lidX) B(y / lidY)
// with B(t) = 2 t (1 - t); on the lid u = x / lidX and v = y / lidY.
struct SplineLid {
    double lidX = 2.0;
    double lidY = 2.0;
    double lidZ = 1.0;
    double bump = 0.5;

    [[nodiscard]] double height(double x, double y) const;
    // The exact volume between z = z0 and the lid over the rectangle.
    [[nodiscard]] double volumeOver(double x0, double x1, double y0, double y1, double z0) const;
};

struct LidBlock {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    FaceId lid;
};

// The block [x0, x1] x [y0, y1] from z0 up to the lid; its top edges are the
// lid's iso-parameter curves. Published validated.
[[nodiscard]] LidBlock makeLidBlock(std::uint64_t idNamespace, const SplineLid& lid, double x0, double x1, double y0,
                                    double y1, double z0);

// Two unit squares in z = height, [x0, x0 + 1] x [y0, y0 + 1] and the one
// beside it in +x, sharing their edge x = x0 + 1; a sheet body.
struct TwoSquareSheet {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    EdgeId sharedEdge;
};
[[nodiscard]] TwoSquareSheet makeTwoSquareSheet(std::uint64_t idNamespace, double x0, double y0, double height);

// The lower half of the ball of `radius` about the origin (a disc at z = 0
// and the hemisphere), and the block [-half, half]^2 x [-depth, 0] with that
// hemisphere sunk into its top face as a seat. Both published validated.
struct SeatedHemisphere {
    std::shared_ptr<const Brep> ball;
    BodyId ballBody;
    std::shared_ptr<const Brep> seat;
    BodyId seatBody;
};
[[nodiscard]] SeatedHemisphere makeSeatedHemisphere(std::uint64_t idNamespace, double radius, double half,
                                                    double depth);

}  // namespace morvi::topology::testing
