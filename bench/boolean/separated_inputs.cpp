#include "bench/boolean/separated_inputs.h"

#include <numbers>

#include "tests/topology/support/curved_solid_fixtures.h"

namespace morvi::bench {

namespace {

using Kind = CurvedSolidShape::Kind;
constexpr double pi = std::numbers::pi;

CurvedSolidShape boxShape(double x0, double y0, double z0, double x1, double y1, double z1) {
    return {Kind::box, x0, y0, z0, x1, y1, z1};
}

CurvedSolidShape roundShape(Kind kind, double a, double b, double dx, double dy, double dz) {
    CurvedSolidShape prismShape;
    prismShape.kind = kind;
    prismShape.a = a;
    prismShape.b = b;
    prismShape.dx = dx;
    prismShape.dy = dy;
    prismShape.dz = dz;
    return prismShape;
}

}  // namespace

const std::vector<SeparatedCase>& separatedCases() {
    static const std::vector<SeparatedCase> cases{
        {"sphere inside a box",
         topology::SolidBooleanOperation::subtract,
         {boxShape(-5, -5, -5, 5, 5, 5), roundShape(Kind::sphere, 2, 0, 1, -0.5, 0.25)},
         1000 - 4.0 / 3.0 * pi * 8},
        {"cylinder inside a box",
         topology::SolidBooleanOperation::subtract,
         {boxShape(-10, -10, -10, 10, 10, 10), roundShape(Kind::cylinder, 2, 6, 0, 0, -3)},
         8000 - pi * 4 * 6},
        {"disjoint torus, sphere and cylinder",
         topology::SolidBooleanOperation::unite,
         {roundShape(Kind::torus, 3, 0.5, 0, 0, 0), roundShape(Kind::sphere, 1, 0, 0, 6, 0),
          roundShape(Kind::cylinder, 1, 2, 6, 0, -1)},
         2 * pi * pi * 3 * 0.25 + 4.0 / 3.0 * pi + 2 * pi},
    };
    return cases;
}

std::vector<topology::SolidUnionOperand> separatedOperands(const SeparatedCase& c) {
    using namespace topology::testing;
    std::vector<topology::SolidUnionOperand> operands;
    std::uint64_t identity = 1;
    for (const CurvedSolidShape& s : c.solids) {
        const std::uint64_t ns = 300 + identity;
        PlanarSolid solid;
        switch (s.kind) {
            case Kind::box:
                solid = makeBlock(ns, s.x0, s.y0, s.z0, s.x1, s.y1, s.z1);
                break;
            case Kind::sphere:
                solid = makeSphereSolid(ns, s.a);
                break;
            case Kind::cylinder:
                solid = makeCylinderSolid(ns, s.a, s.b);
                break;
            case Kind::torus:
                solid = makeTorusSolid(ns, s.a, s.b);
                break;
        }
        operands.push_back(operandOf(solid, identity++, translation(s.dx, s.dy, s.dz)));
    }
    return operands;
}

}  // namespace morvi::bench
