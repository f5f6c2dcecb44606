#pragma once

// Solids extruded along z whose outlines and holes are polygons or full
// circles, with blind round holes sunk from the top, for the Booleans of
// solids that meet on planes (pockets, bosses, counterbores, tubes on
// plates); and the exact volume of any body made of horizontal planes,
// vertical planes and vertical cylinders.

#include <cstdint>
#include <vector>

#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology::testing {

// A closed outline in the xy plane: a polygon (either turning sense) or a
// full circle, whose one vertex lies at angle 0 (centre + (radius, 0)).
struct Outline {
    std::vector<XY> polygon;
    XY centre{0, 0};
    double radius = 0.0;

    [[nodiscard]] bool isCircle() const noexcept { return polygon.empty(); }
    [[nodiscard]] double area() const;
};

[[nodiscard]] Outline circleOutline(double cx, double cy, double radius);
[[nodiscard]] Outline rectangleOutline(double x0, double y0, double x1, double y1);

// A round hole sunk from the top face down to `depth`, ending on a flat
// bottom.
struct BlindHole {
    XY centre{0, 0};
    double radius = 0.0;
    double depth = 0.0;
};

// The region inside `outer` and outside every through hole, extruded from
// z0 to z1, with blind holes sunk from the top; published validated.
// Cylindrical faces carry p-curves.
[[nodiscard]] PlanarSolid makeExtrusion(std::uint64_t idNamespace, const Outline& outer, double z0, double z1,
                                        const std::vector<Outline>& throughHoles = {},
                                        const std::vector<BlindHole>& blindHoles = {});

// The enclosed volume of a B-rep whose faces lie on horizontal planes,
// vertical planes and cylinders about vertical axes, and whose edges are
// lines and circles: the flux of (0, 0, z) through its horizontal faces,
// each face's area exact by Green's theorem over its loops. Throws
// std::invalid_argument for any other face.
[[nodiscard]] double verticalPrismaticVolume(const Brep& brep);

}  // namespace morvi::topology::testing
