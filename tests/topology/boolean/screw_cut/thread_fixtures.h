#pragma once

// Shafts and thread tools for the screw-cut Boolean: a cylinder about the z
// axis with plain or chamfered ends, and a planar thread form swept along a
// helix about the same axis as ruled B-spline faces (one per quarter turn and
// form edge, each row a C2 quintic interpolation of the exact helix) closed
// by two planar caps. Also the independent oracles: the volume of the
// helical sweep of the form inside the shaft by exact integration along the
// helix and adaptive quadrature across the form, and the volume a B-rep's
// faces enclose by the divergence theorem over their trimmed parameter
// regions.

#include <cstdint>
#include <vector>

#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/solid_boolean_types.h"

namespace morvi::topology::testing {

// A point of the thread form in the half plane at angle 0 (the xz plane,
// x > 0): its distance from the axis and its height.
struct RZ {
    double r;
    double z;
};

struct ShaftLayout {
    double radius = 5.0;
    // The cylinder face runs from z0 to z1.
    double z0 = 0.0;
    double z1 = 10.0;
    // Chamfers beyond the cylinder's ends: radial depth and axial length
    // (0: a plain end).
    double lowChamferDepth = 0.0;
    double lowChamferLength = 0.0;
    double highChamferDepth = 0.0;
    double highChamferLength = 0.0;
    // With `bore`, the body is a tube from `radius` out to `outerRadius`
    // with plain ends, and its bore is the threaded cylinder (no chamfers).
    bool bore = false;
    double outerRadius = 0.0;
};

struct ThreadToolLayout {
    std::vector<RZ> form;
    double pitch = 1.0;
    // +1: the thread turns counter-clockwise about +z as it rises.
    int hand = 1;
    // The whole angle of the helix in turns; times facesPerTurn a whole number.
    double turns = 1.0;
    int facesPerTurn = 4;
    int spansPerFace = 8;
    // The angle about z at which the form starts.
    double startAngle = 0.0;
};

// A groove form (for a cut) and a ridge form (for a join) on a shaft of the
// given radius, centred at height z: both cross the cylinder twice and fit
// a pitch of 1.
[[nodiscard]] std::vector<RZ> grooveForm(double radius, double z);
[[nodiscard]] std::vector<RZ> ridgeForm(double radius, double z);

// Published validated.
[[nodiscard]] PlanarSolid makeShaft(std::uint64_t idNamespace, const ShaftLayout& layout);
[[nodiscard]] PlanarSolid makeThreadTool(std::uint64_t idNamespace, const ThreadToolLayout& layout);

// The control net of the tool face over form edge `edge` and section
// interval `section` (rows: the helix of the edge's start and end point),
// with its v knots and multiplicities; for building the same tool elsewhere.
struct ToolFaceNet {
    std::vector<std::vector<geometry::Point3>> rows;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
};
[[nodiscard]] ToolFaceNet toolFaceNet(const ThreadToolLayout& layout, std::size_t edge, std::size_t section);
[[nodiscard]] std::size_t toolSections(const ThreadToolLayout& layout);
// The form's vertex j carried along the helix to the unrolled angle theta.
[[nodiscard]] geometry::Point3 helixPoint(const ThreadToolLayout& layout, std::size_t j, double theta);

// The volume of the form swept along the exact helix (a convex form) that
// lies inside the shaft's material; with `whole`, the sweep's whole volume.
[[nodiscard]] double sweptFormVolumeInShaft(const ThreadToolLayout& tool, const ShaftLayout& shaft, bool whole = false);
[[nodiscard]] double shaftVolume(const ShaftLayout& shaft);

// The volume enclosed by a solid whose faces are planes, cylinders and
// cones about the z axis and B-spline surfaces: the flux of (0, 0, z - zr)
// through every face, integrated over its region bounded by its edges'
// p-curves (planes by their edge curves). Faces that meet only within the
// tolerance make the measure depend on zr by about the gap times the
// distance: take zr amid the solid.
[[nodiscard]] double threadedBodyVolume(const Brep& brep, double zReference = 0.0);

// A thread case: the shaft, the tool and the operation, with how the thread
// meets the shaft's ends.
enum class ThreadEnds : std::uint8_t { inside, runsOutAtTop, runsOutAtBoth };
struct ThreadCase {
    SolidBooleanOperation operation = SolidBooleanOperation::subtract;
    ShaftLayout shaft;
    ThreadToolLayout tool;
};
// A shaft of radius 5 from z = 0 with a thread of pitch 1 starting at z = 2
// (inside) or z = -0.2 (runs out at the bottom); chamfers, when given, at
// both ends (depth, length 0.4 below and 0.6 above). With `bore`, a tube
// from radius 5 to 8 threaded inside.
[[nodiscard]] ThreadCase threadCase(SolidBooleanOperation operation, double turns, int hand, ThreadEnds ends,
                                    double chamferDepth = 0.0, bool bore = false);
// The groove's volume (a cut) or the ridge's (a join), and the result's.
[[nodiscard]] double threadVolume(const ThreadCase& c);
[[nodiscard]] double expectedVolume(const ThreadCase& c);
// The result measured about the shaft's middle.
[[nodiscard]] double measuredVolume(const ThreadCase& c, const Brep& result);

// Counts of a B-rep's tables.
struct BrepCounts {
    std::size_t faces = 0;
    std::size_t edges = 0;
    std::size_t vertices = 0;
};
[[nodiscard]] BrepCounts brepCounts(const Brep& brep);

}  // namespace morvi::topology::testing
