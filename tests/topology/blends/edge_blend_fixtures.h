#pragma once

// Fixtures only, no tests: small solids whose edges show the cases of the
// edge blends, shared by the blend tests and bench_blends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "topology/blends/edge_blend_request.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"

namespace morvi::topology::testing {

struct BlendSolid {
    std::shared_ptr<const Brep> brep;
    BodyId body;
};

// The operand of the solid with the identity placement.
[[nodiscard]] SolidUnionOperand blendOperandOf(const BlendSolid& solid, std::uint64_t identity = 77);

// A request for these edges with the switches of that evaluator version.
[[nodiscard]] EdgeBlendRequest edgeBlendRequestFor(EdgeBlendKind kind, double size, std::vector<EdgeId> edges,
                                                  std::uint32_t version = 15);

// The edge from a to b (either way round); throws when there is none.
[[nodiscard]] EdgeId edgeBetween(const Brep& brep, const geometry::Point3& a, const geometry::Point3& b);
// The edge with a curve point nearest p (by its curve's middle point).
[[nodiscard]] EdgeId edgeThrough(const Brep& brep, const geometry::Point3& p);

// A box over [0, 10]^3 whose edge from (0, 0, 10) to (10, 0, 10) is split
// at x = 4 (and at x = 7 when `twice`), still between the top and front faces.
struct SplitEdgeBox {
    BlendSolid solid;
    std::vector<EdgeId> pieces;
};
[[nodiscard]] SplitEdgeBox makeSplitEdgeBox(bool twice = false);

// A right prism of height h over a regular n-gon of circumradius R (one
// corner on +x) whose corners are rounded with radius rho: n flat sides and
// n cylinder pieces of 1/n turn each meeting them tangentially.
[[nodiscard]] BlendSolid makeRoundedPolygonPrism(std::size_t n, double circumradius, double cornerRadius,
                                                 double height, std::uint64_t idNamespace = 31);

// A solid turned about z through `degrees` from a polygon of (height,
// radius) corners; exact faces, or rational spline faces when `splineFaces`.
[[nodiscard]] BlendSolid makeTurnedSolid(const std::vector<std::pair<double, double>>& corners, double degrees,
                                         bool splineFaces = false, std::uint64_t idNamespace = 41);

// An L-shaped block 8 high: its vertical inner edge at (5, 5) is concave.
[[nodiscard]] BlendSolid makeLBlock(std::uint64_t idNamespace = 51);

}  // namespace morvi::topology::testing
