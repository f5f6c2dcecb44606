#pragma once

// Solids with spline faces for the freeform engine's tests: sectors swept by
// a profile about the z axis whose swept faces are exact rational splines
// (planes, cylinders, cones, spheres and tori in disguise), a box with a
// spline lid, and the engine set up the way the tests call it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
class BrepBuilder;
}

namespace morvi::topology::testing {

// The builder's B-rep; throws std::runtime_error with the diagnostics when
// it does not build.
[[nodiscard]] std::shared_ptr<const Brep> publishedOrThrow(BrepBuilder& builder);

// The default policy's linear tolerance, and a half turn.
inline constexpr double linearTolerance = 1e-5;
inline constexpr double pi = std::numbers::pi;

// A point of the profile half-plane: distance from the z axis, height.
struct RZ {
    double r;
    double z;
};

// One side of a profile: two control points for a straight side, three
// (start, corner, end) with weights for a rational quadratic arc. The last
// control of a side is the first of the next.
struct ProfileSide {
    std::vector<RZ> controls;
    std::vector<double> weights;
};

[[nodiscard]] ProfileSide straightSide(RZ from, RZ to);
// The arc about `centre` from `from` to `to`, turning counter-clockwise in
// (r, z) when `counterClockwise` (less than half a turn).
[[nodiscard]] ProfileSide arcSide(RZ from, RZ to, RZ centre, bool counterClockwise);

struct SectorShape {
    // Counter-clockwise in (r, z), every point off the axis.
    std::vector<ProfileSide> profile;
    // Below a half turn.
    double sweep = 1.5707963267948966;
    // Scales the corner point of the swept arc of profile control k (side,
    // control) radially, making that row no longer circular.
    std::map<std::pair<std::size_t, std::size_t>, double> cornerScale;
};

struct SectorSolid {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    // The swept face of each profile side, and its spline surface.
    std::vector<FaceId> sweptFaces;
    std::vector<SurfaceId> sweptSurfaces;
    FaceId startSide;
    FaceId endSide;
};

// Profiles: a rectangle [inner, outer] x [0, height] (two planes and two
// cylinders); a taper from radius 4 at z = 0 to 3 at z = 4 over an inner
// cylinder of radius 2 (a cone); a spherical shell between radii 2 and 3
// from latitude -30 to 30 degrees (two spheres, two cones through the
// centre); the outer half of a tube of radii major, minor about z (two
// tori and the cylinder r = major).
[[nodiscard]] SectorShape ringShape(double inner = 2, double outer = 3, double height = 4);
[[nodiscard]] SectorShape taperShape();
[[nodiscard]] SectorShape shellShape();
[[nodiscard]] SectorShape tubeShape(double major = 5, double minor = 1);

// The solid swept by the profile about +z from angle 0 to `sweep`; swept
// faces are rational splines (u along the side, v about the axis) with
// exact p-curves, the two side faces are planes. Published validated.
[[nodiscard]] SectorSolid makeSector(std::uint64_t idNamespace, const SectorShape& prismShape);

// A box [0, sx] x [0, sy] x [0, sz] whose top is a biquadratic spline patch
// over its four top edges, its centre raised by `bump`.
struct LidBox {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    FaceId lid;
};
[[nodiscard]] LidBox makeLidBox(std::uint64_t idNamespace, double sx, double sy, double sz, double bump);

// A square [0, size]^2 in the plane z = 0 as a surface body (not a solid).
struct SquareSheet {
    std::shared_ptr<const Brep> brep;
    BodyId body;
};
[[nodiscard]] SquareSheet makeSquareSheet(std::uint64_t idNamespace, double size);

[[nodiscard]] SolidUnionOperand freeformOperand(
    std::shared_ptr<const Brep> brep, BodyId body, std::uint64_t identity,
    const geometry::Transform3& placement = geometry::Transform3::identity());

// The block [x0, x1] x [y0, y1] x [z0, z1] as operand `identity` (its
// B-rep in namespace identity + 40).
[[nodiscard]] SolidUnionOperand blockOperand(std::uint64_t identity, double x0, double y0, double z0, double x1,
                                             double y1, double z1);

// An engine for a union in namespace 500, with the default policy unless
// given.
[[nodiscard]] std::unique_ptr<freeform_detail::Engine> makeEngine(
    SolidUnionLimits limits = {}, std::function<bool()> cancel = {},
    SolidBooleanOperation operation = SolidBooleanOperation::unite, BrepValidationPolicy policy = {});

// The index in `engine.faces` of the face whose source face is `source`
// in the operand `operand`.
[[nodiscard]] std::size_t faceIndexOf(const freeform_detail::Engine& engine, std::uint64_t operand,
                                      const FaceId& source);

}  // namespace morvi::topology::testing
