#include "tests/topology/boolean/curved_boolean_cases.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology::testing {

namespace {

using geometry::Transform3;
using Kind = CurvedPrimitive::Kind;
constexpr double curvedPi = std::numbers::pi;
constexpr auto curvedUnite = SolidBooleanOperation::unite;
constexpr auto curvedSubtract = SolidBooleanOperation::subtract;
constexpr auto curvedIntersect = SolidBooleanOperation::intersect;

// The integral of a smooth f over [a, b]: 64 pieces of the eight-point
// Gauss-Legendre rule, exact to rounding for the integrands below.
double smoothIntegral(double a, double b, const std::function<double(double)>& f) {
    static constexpr std::array<double, 8> nodes{-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                                 -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                                 0.7966664774136267,  0.9602898564975363};
    static constexpr std::array<double, 8> weights{0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                                   0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                                   0.2223810344533745, 0.1012285362903763};
    constexpr int pieces = 64;
    double sum = 0.0;
    for (int i = 0; i < pieces; ++i) {
        const double lo = a + (b - a) * i / pieces;
        const double hi = a + (b - a) * (i + 1) / pieces;
        for (std::size_t k = 0; k < nodes.size(); ++k)
            sum += weights[k] * 0.5 * (hi - lo) * f(0.5 * (lo + hi) + 0.5 * (hi - lo) * nodes[k]);
    }
    return sum;
}

// A unit cylinder and one of radius a < 1 whose axes cross at right angles:
// the volume they share, the area of the unit one inside the other and the
// area of the thin one inside the unit one (substituted so that the
// integrands are smooth).
struct CrossedCylinders {
    double common;
    double unitInside;
    double thinInside;
};

CrossedCylinders crossedCylinders(double a) {
    const double h = curvedPi / 2;
    auto s2 = [&](double t) { return a * a * std::sin(t) * std::sin(t); };
    return {
        8 * a * a * smoothIntegral(0, h, [&](double t) { return std::cos(t) * std::cos(t) * std::sqrt(1 - s2(t)); }),
        8 * a * a * smoothIntegral(0, h, [&](double t) { return std::cos(t) * std::cos(t) / std::sqrt(1 - s2(t)); }),
        8 * a * smoothIntegral(0, h, [&](double t) { return std::sqrt(1 - a * a * std::cos(t) * std::cos(t)); })};
}

CurvedPrimitive block(double x0, double y0, double z0, double x1, double y1, double z1) {
    return {Kind::block, {x0, y0, z0, x1, y1, z1}};
}
CurvedPrimitive cylinder(double radius, double height, const Transform3& placement) {
    return {Kind::cylinder, {radius, height}, placement};
}
CurvedPrimitive sphere(double radius, const Transform3& placement) { return {Kind::sphere, {radius}, placement}; }

// The placement that lays a cylinder about z along x.
Transform3 alongX() { return rotationZ(curvedPi / 2) * rotationX(curvedPi / 2); }

// A cylinder of radius 1 and length 6 through the middle of the cube
// [0, 4]^3 along each axis, turned about its own axis by `seam` first.
void addCylindersThroughCube(std::vector<CurvedBooleanCase>& cases) {
    struct Axis {
        const char* name;
        Transform3 placement;
    };
    const Axis axes[] = {{"z", translation(2, 2, -1)},
                         {"y", translation(2, -1, 2) * rotationX(-curvedPi / 2)},
                         {"x", translation(-1, 2, 2) * alongX()}};
    for (const Axis& axis : axes) {
        for (const double seam : {0.0, curvedPi / 2, curvedPi, 1.5 * curvedPi, 0.3}) {
            if (axis.name[0] != 'z' && (seam == curvedPi / 2 || seam == 1.5 * curvedPi)) continue;
            const std::vector<CurvedPrimitive> operands{block(0, 0, 0, 4, 4, 4),
                                                        cylinder(1, 6, axis.placement * rotationZ(seam))};
            const std::string name =
                std::string("cylinder along ") + axis.name + " through cube, seam at " + std::to_string(seam) + ": ";
            // Inside the cube: length 4; outside: two stubs of length 1.
            cases.push_back({name + "union", curvedUnite, operands, 64 + 2 * curvedPi, 96 + 4 * curvedPi, 10});
            cases.push_back(
                {name + "cube minus cylinder", curvedSubtract, operands, 64 - 4 * curvedPi, 96 + 6 * curvedPi, 7});
            cases.push_back({name + "intersection", curvedIntersect, operands, 4 * curvedPi, 10 * curvedPi, 3});
        }
    }
}

// A cylinder of radius 1 and length 8 through the cube [0, 4]^3, its axis
// through the cube's centre tilted by 0.3 from z, turned about its own axis
// by `seam` first: it crosses the floor and the top in ellipses, and the
// part inside has the volume and wall of a length 4 / cos 0.3.
void addTiltedCylindersThroughCube(std::vector<CurvedBooleanCase>& cases) {
    const double c = std::cos(0.3);
    for (const double seam : {0.0, curvedPi / 2, curvedPi, 1.5 * curvedPi}) {
        const std::vector<CurvedPrimitive> operands{
            block(0, 0, 0, 4, 4, 4),
            cylinder(1, 8, translation(2, 2, 2) * rotationX(0.3) * translation(0, 0, -4) * rotationZ(seam))};
        const std::string name = "tilted cylinder through cube, seam at " + std::to_string(seam) + ": ";
        cases.push_back({name + "union", curvedUnite, operands, 64 + 8 * curvedPi - 4 * curvedPi / c,
                         96 + 18 * curvedPi - 10 * curvedPi / c, 10});
        cases.push_back(
            {name + "cube minus cylinder", curvedSubtract, operands, 64 - 4 * curvedPi / c, 96 + 6 * curvedPi / c, 7});
        cases.push_back({name + "intersection", curvedIntersect, operands, 4 * curvedPi / c, 10 * curvedPi / c, 3});
    }
}

// The unit cylinder along z and one of radius 0.7 along x, both of length 6
// and centred at the origin.
void addCrossingCylinders(std::vector<CurvedBooleanCase>& cases) {
    const double a = 0.7;
    const std::vector<CurvedPrimitive> operands{cylinder(1, 6, translation(0, 0, -3)),
                                                cylinder(a, 6, translation(-3, 0, 0) * alongX())};
    const CrossedCylinders x = crossedCylinders(a);
    const double v1 = 6 * curvedPi, a1 = 14 * curvedPi;
    const double v2 = 6 * curvedPi * a * a, a2 = 12 * curvedPi * a + 2 * curvedPi * a * a;
    cases.push_back({"crossing cylinders: union", curvedUnite, operands, v1 + v2 - x.common,
                     a1 + a2 - x.unitInside - x.thinInside, 7});
    cases.push_back({"crossing cylinders: difference", curvedSubtract, operands, v1 - x.common,
                     a1 - x.unitInside + x.thinInside, 4});
    // The unit cylinder's two patches inside the thin one; the one its seam
    // crosses comes out as two faces meeting along the seam (as the
    // reference library's result does), the thin one's band is one face.
    cases.push_back(
        {"crossing cylinders: intersection", curvedIntersect, operands, x.common, x.unitInside + x.thinInside, 4});
}

// A sphere of radius 2 about the origin, tilted so that its poles lie in the
// drilled hole, and a cylinder of radius 0.8 along z through it.
void addSphereAndCylinder(std::vector<CurvedBooleanCase>& cases) {
    const double R = 2, r = 0.8;
    const double h = std::sqrt(R * R - r * r);
    const std::vector<CurvedPrimitive> operands{sphere(R, rotationZ(0.2) * rotationX(0.3)),
                                                cylinder(r, 6, translation(0, 0, -3))};
    const double drilled = 4 * curvedPi / 3 * (R * R * R - h * h * h);
    const double caps = 2 * 2 * curvedPi * R * (R - h);
    const double wall = 2 * curvedPi * r * 2 * h;
    cases.push_back({"sphere minus cylinder", curvedSubtract, operands, 4 * curvedPi / 3 * R * R * R - drilled,
                     4 * curvedPi * R * R - caps + wall, 2});
    cases.push_back({"sphere and cylinder: intersection", curvedIntersect, operands, drilled, caps + wall, 3});
}

// The torus of radii 3 and 1 about z, turned about z, minus the box beyond
// the plane x = 1.
void addTorusCutByBox(std::vector<CurvedBooleanCase>& cases) {
    const double R = 3, r = 1;
    auto segment = [](double rho) { return rho * rho * std::acos(1 / rho) - std::sqrt(rho * rho - 1); };
    const double beyondVolume = smoothIntegral(-curvedPi / 2, curvedPi / 2, [&](double t) {
        const double half = r * std::cos(t);
        return (segment(R + half) - segment(R - half)) * r * std::cos(t);
    });
    const double beyondArea = smoothIntegral(0, 2 * curvedPi, [&](double v) {
        const double rho = R + r * std::cos(v);
        return r * rho * 2 * std::acos(1 / rho);
    });
    const double section = 4 * smoothIntegral(-curvedPi / 2, curvedPi / 2, [&](double t) {
                               const double s = R + r * std::sin(t);
                               return r * r * std::cos(t) * std::cos(t) * s / std::sqrt(s * s - 1);
                           });
    // Turned by 0.2 the seam meridian lies in the part the box takes; turned
    // by pi it crosses the part that stays, which it splits into two faces.
    for (const auto& [turn, faces] : {std::pair{0.2, std::size_t{3}}, std::pair{curvedPi, std::size_t{4}}})
        cases.push_back({"torus turned " + std::to_string(turn) + " minus box",
                         curvedSubtract,
                         {{Kind::torus, {R, r}, rotationZ(turn)}, block(1, -8, -2, 8, 8, 2)},
                         2 * curvedPi * curvedPi * R * r * r - beyondVolume,
                         4 * curvedPi * curvedPi * R * r - beyondArea + section,
                         faces});
}

// The same torus unturned, halved by a box face in a plane that holds one of
// its seam circles: the outer equator, where the tube angle starts and ends,
// or the meridian where the angle round the axis does. Each is cut along the
// torus's own closed edge.
void addTorusHalvedOnSeam(std::vector<CurvedBooleanCase>& cases) {
    const double R = 3, r = 1;
    const CurvedPrimitive torus{Kind::torus, {R, r}};
    const CurvedPrimitive above = block(-8, -8, 0, 8, 8, 2);
    const double half = curvedPi * curvedPi * R * r * r;
    const double halfArea = 2 * curvedPi * curvedPi * R * r;
    const double annulus = curvedPi * ((R + r) * (R + r) - (R - r) * (R - r));
    const double blockVolume = 16 * 16 * 2;
    const double blockArea = 2 * 16 * 16 + 4 * 16 * 2;
    cases.push_back(
        {"torus minus the box above its equator plane", curvedSubtract, {torus, above}, half, halfArea + annulus, 2});
    cases.push_back({"torus minus the box below its equator plane",
                     curvedSubtract,
                     {torus, block(-8, -8, -2, 8, 8, 0)},
                     half,
                     halfArea + annulus,
                     2});
    cases.push_back({"torus and the box above its equator plane: intersection",
                     curvedIntersect,
                     {torus, above},
                     half,
                     halfArea + annulus,
                     2});
    // The side y = 0 holds the meridian where the angle round the axis
    // starts and ends, and the one opposite: two discs.
    cases.push_back({"torus minus the box beside its seam meridian plane",
                     curvedSubtract,
                     {torus, block(-8, 0, -2, 8, 8, 2)},
                     half,
                     halfArea + 2 * curvedPi * r * r,
                     3});
    // The block's bottom keeps the disc inside the inner equator and the
    // square outside the outer one.
    cases.push_back({"torus and the box above its equator plane: union",
                     curvedUnite,
                     {torus, above},
                     blockVolume + half,
                     blockArea - annulus + halfArea,
                     8});
}

// The box [0, 4]^2 x [0, 2] whose top is a biquadratic patch raised by 1 in
// the middle, notched by the block x >= 2.5, z >= 1.5.
void addSplineLidNotched(std::vector<CurvedBooleanCase>& cases) {
    const double s = 4, height = 2, bump = 1, a = 2.5, c = 1.5;
    auto basis = [](double t) { return 2 * t * (1 - t); };
    auto slope = [](double t) { return 2 - 4 * t; };
    // The lid is z = height + bump B(x / s) B(y / s), B(t) = 2 t (1 - t).
    const double lidArea = smoothIntegral(0, a, [&](double x) {
        return smoothIntegral(0, s, [&](double y) {
            const double zx = bump * slope(x / s) / s * basis(y / s);
            const double zy = bump * basis(x / s) * slope(y / s) / s;
            return std::sqrt(1 + zx * zx + zy * zy);
        });
    });
    const double alpha = a / s;
    const double volume = s * s * height + bump * s * s / 9;
    const double notch =
        (s - a) * s * (height - c) + bump * s * (1.0 / 3 - alpha * alpha + 2 * alpha * alpha * alpha / 3) * s / 3;
    const double wall = s * (height - c) + bump * basis(alpha) * s / 3;
    const double area =
        s * s + 2 * (s * height - (s - a) * (height - c)) + s * height + s * c + lidArea + wall + (s - a) * s;
    cases.push_back({"spline lid box notched",
                     curvedSubtract,
                     {{Kind::lidBox, {s, s, height, bump}}, block(a, -1, c, s + 1, s + 1, 5)},
                     volume - notch,
                     area,
                     8});
}

// How many stretches of the seam meridian of the unit sphere turned by
// `turn` cross the octant x, y, z < 0 from side to side: each splits the
// spherical triangle the octant cuts out into one more face. A stretch
// from a pole inside the octant splits nothing: the face closes round the
// pole.
std::size_t seamStretchesAcrossOctant(const Transform3& turn) {
    std::size_t stretches = 0;
    bool inside = false;
    bool fromPole = false;
    constexpr int samples = 4096;
    for (int i = 0; i <= samples; ++i) {
        const double v = -curvedPi / 2 + curvedPi * i / samples;
        const geometry::Vector3 p = turn.applyToVector(geometry::Vector3(std::cos(v), 0, std::sin(v)));
        const bool now = p.x() < 0 && p.y() < 0 && p.z() < 0;
        if (now && !inside) fromPole = i == 0;
        if (!now && inside && !fromPole) ++stretches;
        inside = now;
    }
    return stretches;
}

// The box [0, 4]^2 x [0, 2] minus the unit sphere about its corner
// (4, 4, 2), turned every way (with a pole inside the box for one turn) so
// that no pole lies on the box's faces. The sphere's part inside the box is
// one face, or more where the sphere's seam crosses it: the engine splits a
// face along its surface's seam.
void addSphereAtCorner(std::vector<CurvedBooleanCase>& cases) {
    const std::pair<double, double> turns[] = {{0.3, 0.4}, {1.2, 0.9}, {2.5, -0.6}, {4.0, 1.3}, {5.5, 2.2}};
    for (const auto& [about, tilt] : turns) {
        const Transform3 turn = rotationZ(about) * rotationX(tilt);
        cases.push_back(
            {"box minus sphere at a corner, turned " + std::to_string(about) + " and tilted " + std::to_string(tilt),
             curvedSubtract,
             {block(0, 0, 0, 4, 4, 2), sphere(1, translation(4, 4, 2) * turn)},
             32 - curvedPi / 6,
             64 - 3 * curvedPi / 4 + curvedPi / 2,
             7 + seamStretchesAcrossOctant(turn)});
    }
}

// The box [0, 4]^2 x [0, 2] drilled at once by the unit cylinder along z
// through (2, 2) and one of radius 0.5 along x through (y, z) = (2, 1),
// which cross inside it.
void addThreeOperands(std::vector<CurvedBooleanCase>& cases) {
    const double a = 0.5;
    const CrossedCylinders x = crossedCylinders(a);
    cases.push_back(
        {"box minus two crossing cylinders at once",
         curvedSubtract,
         {block(0, 0, 0, 4, 4, 2), cylinder(1, 4, translation(2, 2, -1)),
          cylinder(a, 6, translation(-1, 2, 1) * alongX())},
         32 - 2 * curvedPi - 4 * curvedPi * a * a + x.common,
         64 - 2 * curvedPi - 2 * curvedPi * a * a + 4 * curvedPi - x.unitInside + 8 * curvedPi * a - x.thinInside,
         9});
}

}  // namespace

SolidUnionOperand curvedOperand(const CurvedPrimitive& primitive, std::uint64_t identity) {
    const std::vector<double>& s = primitive.size;
    const std::uint64_t space = identity + 40;
    switch (primitive.kind) {
        case Kind::block:
            return operandOf(makeBlock(space, s.at(0), s.at(1), s.at(2), s.at(3), s.at(4), s.at(5)), identity,
                             primitive.placement);
        case Kind::cylinder:
            return operandOf(makeCylinderSolid(space, s.at(0), s.at(1)), identity, primitive.placement);
        case Kind::sphere:
            return operandOf(makeSphereSolid(space, s.at(0)), identity, primitive.placement);
        case Kind::torus:
            return operandOf(makeTorusSolid(space, s.at(0), s.at(1)), identity, primitive.placement);
        case Kind::lidBox: {
            const LidBox lid = makeLidBox(space, s.at(0), s.at(1), s.at(2), s.at(3));
            return freeformOperand(lid.brep, lid.body, identity, primitive.placement);
        }
    }
    throw std::invalid_argument("unknown curved primitive");
}

std::vector<SolidUnionOperand> curvedOperands(const std::vector<CurvedPrimitive>& primitives) {
    std::vector<SolidUnionOperand> operands;
    for (std::size_t i = 0; i < primitives.size(); ++i) operands.push_back(curvedOperand(primitives[i], i + 1));
    return operands;
}

std::vector<CurvedBooleanCase> curvedSolidBooleanCases() {
    std::vector<CurvedBooleanCase> cases;
    addCylindersThroughCube(cases);
    addTiltedCylindersThroughCube(cases);
    addCrossingCylinders(cases);
    addSphereAndCylinder(cases);
    addTorusCutByBox(cases);
    addTorusHalvedOnSeam(cases);
    addSplineLidNotched(cases);
    addSphereAtCorner(cases);
    addThreeOperands(cases);
    return cases;
}

std::vector<CurvedPrimitive> dimpledBlock(std::size_t n) {
    std::vector<CurvedPrimitive> primitives{block(0, 0, 0, 4.0 * static_cast<double>(n), 4, 2)};
    for (std::size_t i = 0; i < n; ++i)
        primitives.push_back(
            sphere(1, translation(4.0 * static_cast<double>(i) + 2, 2, 2) * rotationZ(0.3) * rotationX(0.4)));
    return primitives;
}

SplineSectorPair splineSectorPair(std::size_t k) {
    SectorShape shape;
    std::vector<RZ> corners;
    for (std::size_t i = 0; i < k; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(k);
        corners.push_back({3 + std::cos(angle), std::sin(angle)});
    }
    for (std::size_t i = 0; i < k; ++i) shape.profile.push_back(straightSide(corners[i], corners[(i + 1) % k]));
    shape.sweep = 1.8;
    const SectorSolid sector = makeSector(300, shape);
    // Stood up across the first one, so that the two tubes cross at right
    // angles in the middle of both, their axes half a radius apart (tubes of
    // one radius whose axes meet would meet in crossing curves).
    const geometry::Transform3 turned = translation(0, 1.5, 0.5) * rotationX(std::numbers::pi / 2) * rotationZ(-0.9);
    return {{freeformOperand(sector.brep, sector.body, 1), freeformOperand(sector.brep, sector.body, 2, turned)},
            turned};
}

}  // namespace morvi::topology::testing
