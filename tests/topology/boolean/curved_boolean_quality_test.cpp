// Booleans of curved solids through the public entry: cylinders through a
// cube with their seams turned every way, two crossing cylinders, a sphere
// drilled by a cylinder, a torus cut by a box, a box with a spline lid
// notched, a box with a sphere cut from its corner and a box drilled by two
// crossing cylinders at once. Every result must be a valid solid whose
// volume and area agree with the exact values to a millionth and whose face
// count is that of the exact shape. The exact values come from closed forms
// and, where the shapes cross, from one-dimensional integrals of smooth
// functions evaluated here to rounding.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::curved_quality {
namespace {

using geometry::Transform3;
using testing::rotationX;
using testing::rotationZ;
using testing::translation;
constexpr double pi = std::numbers::pi;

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
    const double h = pi / 2;
    return {8 * a * a * smoothIntegral(0, h, [&](double t) {
                return std::cos(t) * std::cos(t) * std::sqrt(1 - a * a * std::sin(t) * std::sin(t));
            }),
            8 * a * a * smoothIntegral(0, h, [&](double t) {
                return std::cos(t) * std::cos(t) / std::sqrt(1 - a * a * std::sin(t) * std::sin(t));
            }),
            8 * a * smoothIntegral(0, h, [&](double t) { return std::sqrt(1 - a * a * std::cos(t) * std::cos(t)); })};
}

struct Expected {
    double volume;
    double area;
    std::size_t faces;
};

struct QualityCase {
    std::string name;
    SolidBooleanOperation operation;
    std::vector<SolidUnionOperand> operands;
    Expected expected;
};

constexpr auto unite = SolidBooleanOperation::unite;
constexpr auto subtract = SolidBooleanOperation::subtract;
constexpr auto intersect = SolidBooleanOperation::intersect;

// A cylinder of radius 1 and length 6 through the middle of the cube
// [0, 4]^3 along `axis`, turned about its own axis by `seam` first.
std::vector<QualityCase> cylinderThroughCube() {
    struct Axis {
        const char* name;
        Transform3 placement;
    };
    const Axis axes[] = {{"z", translation(2, 2, -1)},
                         {"y", translation(2, -1, 2) * rotationX(-pi / 2)},
                         {"x", translation(-1, 2, 2) * rotationZ(pi / 2) * rotationX(pi / 2)}};
    std::vector<QualityCase> cases;
    for (const Axis& axis : axes) {
        for (const double seam : {0.0, pi / 2, pi, 1.5 * pi, 0.3}) {
            if (axis.name[0] != 'z' && (seam == pi / 2 || seam == 1.5 * pi)) continue;
            const std::vector<SolidUnionOperand> operands{
                testing::blockOperand(1, 0, 0, 0, 4, 4, 4),
                testing::operandOf(testing::makeCylinderSolid(60, 1, 6), 2, axis.placement * rotationZ(seam))};
            const std::string name = std::string("cylinder along ") + axis.name + " through cube, seam at " +
                                     std::to_string(seam) + ": ";
            // Inside the cube: length 4; outside: two stubs of length 1.
            cases.push_back({name + "union", unite, operands, {64 + 2 * pi, 96 + 4 * pi, 10}});
            cases.push_back({name + "cube minus cylinder", subtract, operands, {64 - 4 * pi, 96 + 6 * pi, 7}});
            cases.push_back({name + "intersection", intersect, operands, {4 * pi, 10 * pi, 3}});
        }
    }
    return cases;
}

// The unit cylinder along z and one of radius 0.7 along x, both of length 6
// and centred at the origin.
std::vector<QualityCase> crossingCylinders() {
    const double a = 0.7;
    const std::vector<SolidUnionOperand> operands{
        testing::operandOf(testing::makeCylinderSolid(60, 1, 6), 1, translation(0, 0, -3)),
        testing::operandOf(testing::makeCylinderSolid(70, a, 6), 2,
                           translation(-3, 0, 0) * rotationZ(pi / 2) * rotationX(pi / 2))};
    const CrossedCylinders x = crossedCylinders(a);
    const double v1 = 6 * pi, a1 = 12 * pi + 2 * pi;
    const double v2 = 6 * pi * a * a, a2 = 12 * pi * a + 2 * pi * a * a;
    return {{"crossing cylinders: union", unite, operands, {v1 + v2 - x.common, a1 + a2 - x.unitInside - x.thinInside, 7}},
            {"crossing cylinders: difference", subtract, operands,
             {v1 - x.common, a1 - x.unitInside + x.thinInside, 4}},
            {"crossing cylinders: intersection", intersect, operands, {x.common, x.unitInside + x.thinInside, 3}}};
}

// A sphere of radius 2 about the origin, tilted so that its poles lie in the
// drilled hole, and a cylinder of radius 0.8 along z through it.
std::vector<QualityCase> sphereAndCylinder() {
    const double R = 2, r = 0.8;
    const double h = std::sqrt(R * R - r * r);
    const std::vector<SolidUnionOperand> operands{
        testing::operandOf(testing::makeSphereSolid(60, R), 1, rotationZ(0.2) * rotationX(0.3)),
        testing::operandOf(testing::makeCylinderSolid(70, r, 6), 2, translation(0, 0, -3))};
    const double drilled = 4 * pi / 3 * (R * R * R - h * h * h);
    const double caps = 2 * 2 * pi * R * (R - h);
    const double wall = 2 * pi * r * 2 * h;
    return {{"sphere minus cylinder", subtract, operands, {4 * pi / 3 * R * R * R - drilled, 4 * pi * R * R - caps + wall, 2}},
            {"sphere and cylinder: intersection", intersect, operands, {drilled, caps + wall, 3}}};
}

// The torus of radii 3 and 1 about z, turned so that its seams lie in
// general position, minus the box beyond the plane x = 1.
std::vector<QualityCase> torusCutByBox() {
    const double R = 3, r = 1;
    auto segment = [](double rho) { return rho * rho * std::acos(1 / rho) - std::sqrt(rho * rho - 1); };
    const double beyondVolume = smoothIntegral(-pi / 2, pi / 2, [&](double t) {
        const double half = r * std::cos(t);
        return (segment(R + half) - segment(R - half)) * r * std::cos(t);
    });
    const double beyondArea = smoothIntegral(0, 2 * pi, [&](double v) {
        const double rho = R + r * std::cos(v);
        return r * rho * 2 * std::acos(1 / rho);
    });
    const double section = 4 * smoothIntegral(-pi / 2, pi / 2, [&](double t) {
        const double s = R + r * std::sin(t);
        return r * r * std::cos(t) * std::cos(t) * s / std::sqrt(s * s - 1);
    });
    const std::vector<SolidUnionOperand> operands{
        testing::operandOf(testing::makeTorusSolid(60, R, r), 1, rotationZ(0.2)),
        testing::blockOperand(2, 1, -8, -2, 8, 8, 2)};
    return {{"torus minus box", subtract, operands,
             {2 * pi * pi * R * r * r - beyondVolume, 4 * pi * pi * R * r - beyondArea + section, 3}}};
}

// The box [0, 4]^2 x [0, 2] whose top is a biquadratic patch raised by 1 in
// the middle, notched by the block x >= 2.5, z >= 1.5.
std::vector<QualityCase> splineLidNotched() {
    const double s = 4, height = 2, bump = 1, a = 2.5, c = 1.5;
    const testing::LidBox lid = testing::makeLidBox(90, s, s, height, bump);
    auto basis = [](double t) { return 2 * t * (1 - t); };
    auto slope = [](double t) { return 2 - 4 * t; };
    // The lid is z = height + bump B(x / s) B(y / s), B(t) = 2 t (1 - t).
    auto lidArea = [&](double x0, double x1) {
        return smoothIntegral(x0, x1, [&](double x) {
            return smoothIntegral(0, s, [&](double y) {
                const double zx = bump * slope(x / s) / s * basis(y / s);
                const double zy = bump * basis(x / s) * slope(y / s) / s;
                return std::sqrt(1 + zx * zx + zy * zy);
            });
        });
    };
    const double alpha = a / s;
    const double lidVolume = s * s * height + bump * s * s / 9;
    const double notchVolume =
        (s - a) * s * (height - c) + bump * s * (1.0 / 3 - alpha * alpha + 2 * alpha * alpha * alpha / 3) * s / 3;
    const double wall = s * (height - c) + bump * basis(alpha) * s / 3;
    const double area = s * s + 2 * (s * height - (s - a) * (height - c)) + s * height + s * c + lidArea(0, a) +
                        wall + (s - a) * s;
    const std::vector<SolidUnionOperand> operands{testing::freeformOperand(lid.brep, lid.body, 1),
                                                  testing::blockOperand(2, a, -1, c, s + 1, s + 1, 5)};
    return {{"spline lid box notched", subtract, operands, {lidVolume - notchVolume, area, 8}}};
}

// The box [0, 4]^2 x [0, 2] minus the unit sphere about its corner
// (4, 4, 2), tilted so that no pole lies on the box's faces.
std::vector<QualityCase> sphereAtCorner() {
    const std::vector<SolidUnionOperand> operands{
        testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
        testing::operandOf(testing::makeSphereSolid(60, 1), 2, translation(4, 4, 2) * rotationZ(0.3) * rotationX(0.4))};
    return {{"box minus sphere at a corner", subtract, operands, {32 - pi / 6, 64 - 3 * pi / 4 + pi / 2, 7}}};
}

// The box [0, 4]^2 x [0, 2] drilled at once by the unit cylinder along z
// through (2, 2) and one of radius 0.5 along x through (y, z) = (2, 1),
// which cross inside it.
std::vector<QualityCase> threeOperands() {
    const double a = 0.5;
    const std::vector<SolidUnionOperand> operands{
        testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
        testing::operandOf(testing::makeCylinderSolid(60, 1, 4), 2, translation(2, 2, -1)),
        testing::operandOf(testing::makeCylinderSolid(70, a, 6), 3,
                           translation(-1, 2, 1) * rotationZ(pi / 2) * rotationX(pi / 2))};
    const CrossedCylinders x = crossedCylinders(a);
    const double volume = 32 - 2 * pi - 4 * pi * a * a + x.common;
    const double area = 64 - 2 * pi - 2 * pi * a * a + 4 * pi - x.unitInside + 8 * pi * a - x.thinInside;
    return {{"box minus two crossing cylinders at once", subtract, operands, {volume, area, 9}}};
}

std::vector<QualityCase> qualityTable() {
    std::vector<QualityCase> all;
    for (auto make : {cylinderThroughCube, crossingCylinders, sphereAndCylinder, torusCutByBox, splineLidNotched,
                      sphereAtCorner, threeOperands})
        for (QualityCase& c : make()) all.push_back(std::move(c));
    return all;
}

void PrintTo(const QualityCase& c, std::ostream* out) { *out << c.name; }

class CurvedBooleanQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(CurvedBooleanQuality, ResultIsTheExactSolid) {
    const QualityCase& c = GetParam();
    const SolidUnionResult result = evaluateSolidBoolean(c.operation, c.operands, 900, {}, {}, {},
                                                         newestSolidUnionCanonicalization());
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_NEAR(testing::trimmedEnclosedVolume(*result.brep), c.expected.volume, 1e-6 * c.expected.volume);
    EXPECT_NEAR(testing::trimmedSurfaceArea(*result.brep), c.expected.area, 1e-6 * c.expected.area);
    EXPECT_EQ(result.brep->storage.faces.size(), c.expected.faces);
}

std::string qualityCaseName(const ::testing::TestParamInfo<QualityCase>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, CurvedBooleanQuality, ::testing::ValuesIn(qualityTable()), qualityCaseName);

// The measure the table relies on, on the operands themselves: whole and
// trimmed curved faces integrate to the exact area and volume.
TEST(CurvedBooleanQualityMeasures, OperandsMeasureExactly) {
    struct Case {
        const char* name;
        std::shared_ptr<const Brep> brep;
        double volume;
        double area;
    };
    const testing::LidBox lid = testing::makeLidBox(90, 4, 4, 2, 1);
    const Case cases[] = {
        {"cylinder", testing::makeCylinderSolid(60, 1, 6).brep, 6 * pi, 14 * pi},
        {"sphere", testing::makeSphereSolid(60, 2).brep, 32 * pi / 3, 16 * pi},
        {"torus", testing::makeTorusSolid(60, 3, 1).brep, 6 * pi * pi, 12 * pi * pi},
        {"lid box", lid.brep, 32 + 16.0 / 9, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(testing::trimmedEnclosedVolume(*c.brep), c.volume, 1e-9 * c.volume);
        if (std::isnan(c.area)) continue;
        EXPECT_NEAR(testing::trimmedSurfaceArea(*c.brep), c.area, 1e-9 * c.area);
    }
}

}  // namespace
}  // namespace morvi::topology::curved_quality
