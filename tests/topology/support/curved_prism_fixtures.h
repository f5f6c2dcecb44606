#pragma once

// Right prisms over profiles of straight lines, circular arcs and
// (rational) B-splines, with holes: plates with round holes, slots, spline
// sections. The side faces are exact planes, cylinders and degree-1 spline
// extrusions; the caps are planes perpendicular to z. Also the exact
// volume and vertex oracles the Boolean tests compare against.

#include <cstdint>
#include <vector>

#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology::testing {

// One curve of a closed profile in the xy plane, running from `start` to
// `end` in the profile's direction.
struct ProfileCurve {
    enum class Kind : std::uint8_t { line, arc, spline };
    Kind kind = Kind::line;
    XY start{0, 0};
    XY end{0, 0};
    // Arcs: centre, radius, the angle of `start` and the signed sweep.
    XY centre{0, 0};
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;
    // Splines: the control points from `start` to `end`, distinct knots with
    // multiplicities, and weights (empty: not rational).
    std::uint32_t degree = 0;
    std::vector<XY> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
    std::vector<double> weights;
};

// Counter-clockwise for an outline, clockwise for a hole.
using Profile = std::vector<ProfileCurve>;

[[nodiscard]] ProfileCurve lineCurve(XY a, XY b);
[[nodiscard]] ProfileCurve arcCurve(XY centre, double radius, double startAngle, double sweep);
[[nodiscard]] ProfileCurve splineCurve(std::uint32_t degree, std::vector<XY> controlPoints,
                                       std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                       std::vector<double> weights = {});

[[nodiscard]] Profile polygonProfile(const std::vector<XY>& points);
[[nodiscard]] Profile rectangleProfile(double x0, double y0, double x1, double y1);
// A circle as two half arcs, the first starting at `seamAngle`.
[[nodiscard]] Profile circleProfile(XY centre, double radius, bool counterClockwise, double seamAngle = 0.0);
// A stadium: the segment from a to b swept by a disc of radius r, counter-clockwise.
[[nodiscard]] Profile slotProfile(XY a, XY b, double radius);
[[nodiscard]] Profile reversedProfile(const Profile& profile);

// The exact signed area, positive counter-clockwise (splines by Gauss
// quadrature on their spans, exact for polynomial ones).
[[nodiscard]] double profileArea(const Profile& profile);

// A prism from z0 to z1 with through holes, published validated; every
// curved side face carries the p-curves of its four edges.
[[nodiscard]] PlanarSolid makeCurvedPrism(std::uint64_t idNamespace, const Profile& outline, double z0, double z1,
                                          const std::vector<Profile>& holes = {});

// A cylinder from z0 to z1 whose side is one band face with a seam edge at
// `seamAngle`, each rim two half circles.
[[nodiscard]] PlanarSolid makeBandCylinder(std::uint64_t idNamespace, XY centre, double radius, double z0, double z1,
                                           double seamAngle = 0.0);

// The volume of a solid whose faces are planes perpendicular to z and faces
// parallel to z (prisms and their Booleans): the caps' areas from their edge
// curves, times their heights. Throws std::invalid_argument for any other face.
[[nodiscard]] double prismaticBrepVolume(const Brep& brep);

// The largest distance from one of the points to the nearest expected one.
[[nodiscard]] double farthestFromExpected(const std::vector<geometry::Point3>& points,
                                          const std::vector<geometry::Point3>& expected);
// The largest distance from a vertex of the B-rep to the nearest expected
// point, and from an expected point to the nearest vertex.
[[nodiscard]] double vertexDeviation(const Brep& brep, const std::vector<geometry::Point3>& expected);

}  // namespace morvi::topology::testing
