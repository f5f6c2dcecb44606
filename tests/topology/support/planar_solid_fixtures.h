#pragma once

// Solids bounded by planes for the Boolean tests: right prisms over simple
// polygons, with polygonal holes through them, and the placements and
// operands the Boolean takes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"

namespace morvi::topology::testing {

struct XY {
    double x;
    double y;
};

struct PlanarSolid {
    std::shared_ptr<const Brep> brep;
    BodyId body;
};

// A right prism from z0 to z1 over `outline` (counter-clockwise seen from +z)
// with through holes (each clockwise seen from +z), published validated.
[[nodiscard]] PlanarSolid makePrism(std::uint64_t idNamespace, const std::vector<XY>& outline, double z0, double z1,
                                    const std::vector<std::vector<XY>>& holes = {});
// A solid of planar faces, each a cycle of corner indices counter-clockwise
// seen from outside (its first three corners give its normal).
[[nodiscard]] PlanarSolid makePolyhedron(std::uint64_t idNamespace, const std::vector<geometry::Point3>& corners,
                                         const std::vector<std::vector<std::size_t>>& faces);
[[nodiscard]] PlanarSolid makeBlock(std::uint64_t idNamespace, double x0, double y0, double z0, double x1, double y1,
                                    double z1);
// A regular n-gon of circumradius r about (cx, cy), counter-clockwise.
[[nodiscard]] std::vector<XY> regularPolygon(std::size_t n, double r, double cx = 0.0, double cy = 0.0);
// A square of side 2h about (cx, cy), clockwise: a hole outline.
[[nodiscard]] std::vector<XY> squareHole(double h, double cx, double cy);
// The area of a simple polygon (positive counter-clockwise).
[[nodiscard]] double polygonArea(const std::vector<XY>& polygon);

[[nodiscard]] geometry::Transform3 translation(double x, double y, double z);
// A rotation by `angle` about the z axis through the origin.
[[nodiscard]] geometry::Transform3 rotationZ(double angle);

// The enclosed volume of a B-rep bounded by planar faces with straight
// edges, by the divergence theorem over its faces' outward normals (surface
// axis and face sense); voids count negative.
[[nodiscard]] double planarBrepVolume(const Brep& brep);

[[nodiscard]] SolidUnionOperand operandOf(const PlanarSolid& solid, std::uint64_t identity,
                                          const geometry::Transform3& placement = geometry::Transform3::identity());

}  // namespace morvi::topology::testing
