#include "tests/topology/boolean/random_pair_cases.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <utility>

#include "geometry/primitives/direction3.h"
#include "tests/topology/support/curved_solid_fixtures.h"

namespace morvi::topology::testing {

namespace {

using geometry::Point3;
using geometry::Transform3;
using geometry::Vector3;
using Kind = RandomPrimitive::Kind;

constexpr double randomPi = std::numbers::pi;

// A uniformly random rotation (unit quaternion from three uniforms) and a
// translation.
Transform3 randomRigid(std::mt19937_64& random, double reach) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double u1 = unit(random), u2 = unit(random), u3 = unit(random);
    const double a = std::sqrt(1 - u1), b = std::sqrt(u1);
    const double w = a * std::sin(2 * randomPi * u2), x = a * std::cos(2 * randomPi * u2);
    const double y = b * std::sin(2 * randomPi * u3), z = b * std::cos(2 * randomPi * u3);
    const Vector3 xColumn(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y));
    const Vector3 yColumn(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x));
    const Vector3 zColumn(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
    std::uniform_real_distribution<double> shift(-reach, reach);
    const Point3 origin(shift(random), shift(random), shift(random));
    return Transform3::fromAxes(xColumn, yColumn, zColumn, origin);
}

std::vector<XY> starOutline(std::size_t points, double outer, double inner) {
    std::vector<XY> outline;
    for (std::size_t i = 0; i < 2 * points; ++i) {
        const double angle = randomPi * static_cast<double>(i) / static_cast<double>(points);
        const double r = i % 2 == 0 ? outer : inner;
        outline.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return outline;
}

// The part of `subject` inside the counter-clockwise convex `clip`
// (Sutherland-Hodgman: exact for a convex clip whatever the subject).
std::vector<XY> clipByConvex(std::vector<XY> subject, const std::vector<XY>& clip) {
    for (std::size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
        const XY a = clip[e];
        const XY b = clip[(e + 1) % clip.size()];
        const auto side = [&](const XY& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        std::vector<XY> kept;
        for (std::size_t i = 0; i < subject.size(); ++i) {
            const XY p = subject[i];
            const XY q = subject[(i + 1) % subject.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) kept.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                const double f = sp / (sp - sq);
                kept.push_back({p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)});
            }
        }
        subject = std::move(kept);
    }
    return subject;
}

RandomPrimitive randomPrimitive(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
    RandomPrimitive p;
    p.kind = static_cast<Kind>(std::uniform_int_distribution<int>(0, 5)(random));
    Transform3 centring = Transform3::identity();
    switch (p.kind) {
        case Kind::box:
            p.size = {between(0.5, 2.0), between(0.5, 2.0), between(0.5, 2.0)};
            break;
        case Kind::convexPrism:
            p.size = {between(0.5, 1.5)};
            p.outline = regularPolygon(std::uniform_int_distribution<std::size_t>(3, 8)(random), between(0.5, 1.2));
            break;
        case Kind::starPrism: {
            const double outer = between(0.6, 1.2);
            p.size = {between(0.5, 1.5)};
            p.outline = starOutline(std::uniform_int_distribution<std::size_t>(5, 7)(random), outer,
                                    outer * between(0.4, 0.6));
            break;
        }
        case Kind::cylinder:
            p.size = {between(0.3, 1.0), between(0.5, 2.0)};
            centring = translation(0, 0, -p.size[1] / 2);
            break;
        case Kind::sphere:
            p.size = {between(0.4, 1.2)};
            break;
        case Kind::torus:
            p.size = {between(0.8, 1.5), between(0.2, 0.5)};
            break;
    }
    p.placement = randomRigid(random, 0.6) * centring;
    return p;
}

RandomPrimitive primitive(Kind kind, std::vector<double> size, const Transform3& placement) {
    RandomPrimitive p;
    p.kind = kind;
    p.size = std::move(size);
    p.placement = placement;
    return p;
}

RandomPrimitive boxAt(double x0, double y0, double z0, double x1, double y1, double z1) {
    return primitive(Kind::box, {x1 - x0, y1 - y0, z1 - z0},
                     translation((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2));
}

void addThree(std::vector<SpecialPosition>& rows, const std::string& name, const RandomPrimitive& a,
              const RandomPrimitive& b, double common, std::array<bool, 3> manifold = {true, true, true}) {
    const double va = a.volume(), vb = b.volume();
    rows.push_back({name + ": union", SolidBooleanOperation::unite, a, b, va + vb - common, manifold[0]});
    rows.push_back({name + ": difference", SolidBooleanOperation::subtract, a, b, va - common, manifold[1]});
    rows.push_back({name + ": intersection", SolidBooleanOperation::intersect, a, b, common, manifold[2]});
}

}  // namespace

double RandomPrimitive::volume() const {
    switch (kind) {
        case Kind::box:
            return size[0] * size[1] * size[2];
        case Kind::convexPrism:
        case Kind::starPrism:
            return polygonArea(outline) * size[0];
        case Kind::cylinder:
            return randomPi * size[0] * size[0] * size[1];
        case Kind::sphere:
            return 4 * randomPi * size[0] * size[0] * size[0] / 3;
        case Kind::torus:
            return 2 * randomPi * randomPi * size[0] * size[1] * size[1];
    }
    return 0.0;
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::box:
            return "box";
        case Kind::convexPrism:
            return "prism";
        case Kind::starPrism:
            return "star prism";
        case Kind::cylinder:
            return "cylinder";
        case Kind::sphere:
            return "sphere";
        case Kind::torus:
            return "torus";
    }
    return "?";
}

std::string RandomPair::category() const {
    const int curved = (first.curved() ? 1 : 0) + (second.curved() ? 1 : 0);
    return curved == 0 ? "planar-planar" : curved == 1 ? "planar-curved" : "curved-curved";
}

RandomPair randomPrimitivePair(std::uint64_t seed, std::size_t index) {
    std::mt19937_64 random(seed + index);
    RandomPair pair;
    pair.index = index;
    pair.first = randomPrimitive(random);
    pair.second = randomPrimitive(random);
    return pair;
}

SolidUnionOperand randomPrimitiveOperand(const RandomPrimitive& p, std::uint64_t identity) {
    const std::uint64_t space = identity + 40;
    switch (p.kind) {
        case Kind::box:
            return operandOf(makeBlock(space, -p.size[0] / 2, -p.size[1] / 2, -p.size[2] / 2, p.size[0] / 2,
                                       p.size[1] / 2, p.size[2] / 2),
                             identity, p.placement);
        case Kind::convexPrism:
        case Kind::starPrism:
            return operandOf(makePrism(space, p.outline, -p.size[0] / 2, p.size[0] / 2), identity, p.placement);
        case Kind::cylinder:
            return operandOf(makeCylinderSolid(space, p.size[0], p.size[1]), identity, p.placement);
        case Kind::sphere:
            return operandOf(makeSphereSolid(space, p.size[0]), identity, p.placement);
        case Kind::torus:
            return operandOf(makeTorusSolid(space, p.size[0], p.size[1]), identity, p.placement);
    }
    throw std::invalid_argument("unknown primitive");
}

Transform3 placedAlong(double ax, double ay, double az, double x, double y, double z) {
    const geometry::Direction3 axis(Vector3(ax, ay, az));
    const Vector3 zColumn = axis;
    const Vector3 helper = std::abs(zColumn.x()) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 xColumn = geometry::Direction3(cross(helper, zColumn));
    const Vector3 yColumn = cross(zColumn, xColumn);
    return Transform3::fromAxes(xColumn, yColumn, zColumn, Point3(x, y, z));
}

std::vector<SpecialPosition> specialPositions() {
    std::vector<SpecialPosition> rows;
    const double ball = 4 * randomPi / 3;
    const double lens = 5 * randomPi / 12;  // two unit balls one apart
    const auto sphereAt = [](double r, const Transform3& t) { return primitive(Kind::sphere, {r}, t); };
    addThree(rows, "unit spheres 1 apart, axes z", sphereAt(1, Transform3::identity()),
             sphereAt(1, translation(1, 0, 0)), lens);
    addThree(rows, "unit spheres 1 apart, axes along (0.3, 0.5, 0.8)", sphereAt(1, placedAlong(0.3, 0.5, 0.8, 0, 0, 0)),
             sphereAt(1, placedAlong(0.3, 0.5, 0.8, 1, 0, 0)), lens);
    addThree(rows, "box halving a sphere in the plane of its axis", sphereAt(1, Transform3::identity()),
             boxAt(0, -2, -2, 2, 2, 2), ball / 2);
    addThree(rows, "sphere centred on a box face, poles in the face", boxAt(-2, -2, -2, 2, 2, 0),
             sphereAt(1, placedAlong(1, 0, 0, 0, 0, 0)), ball / 2);
    addThree(rows, "capsule: unit sphere on the end of a unit cylinder",
             primitive(Kind::cylinder, {1, 2}, Transform3::identity()), sphereAt(1, Transform3::identity()),
             ball / 2);
    addThree(rows, "spheres touching at a point", sphereAt(1, Transform3::identity()),
             sphereAt(1, translation(2, 0, 0)), 0.0, {false, true, true});
    addThree(rows, "sphere inside a sphere touching it", sphereAt(2, Transform3::identity()),
             sphereAt(1, translation(1, 0, 0)), ball, {true, false, true});
    addThree(rows, "identical spheres tilted", sphereAt(1, placedAlong(0.3, 0.5, 0.8, 0.1, 0.2, 0.3)),
             sphereAt(1, placedAlong(0.3, 0.5, 0.8, 0.1, 0.2, 0.3)), ball);
    const Transform3 torusTilt = placedAlong(0.2, -0.4, 0.9, 0.1, 0, 0);
    addThree(rows, "identical tori tilted", primitive(Kind::torus, {2, 0.5}, torusTilt),
             primitive(Kind::torus, {2, 0.5}, torusTilt), 2 * randomPi * randomPi * 2 * 0.25);
    // Equal unit cylinders crossing: the common part is 16/3 at right
    // angles and 16 / (3 sin θ) at angle θ.
    addThree(rows, "equal cylinders crossing at right angles",
             primitive(Kind::cylinder, {1, 6}, translation(0, 0, -3)),
             primitive(Kind::cylinder, {1, 6}, placedAlong(1, 0, 0, -3, 0, 0)), 16.0 / 3);
    const double s = std::sqrt(0.5);
    addThree(rows, "equal cylinders crossing at 45 degrees",
             primitive(Kind::cylinder, {1, 8}, translation(0, 0, -4)),
             primitive(Kind::cylinder, {1, 8}, placedAlong(s, 0, s, -4 * s, 0, -4 * s)), 16.0 / (3 * s));
    addThree(rows, "cylinder inside a box tangent to its bottom", boxAt(-2, -2, 0, 2, 2, 3),
             primitive(Kind::cylinder, {1, 3}, placedAlong(1, 0, 0, -1.5, 0, 1)), 3 * randomPi);
    addThree(rows, "sphere inside a box touching its bottom", boxAt(-2, -2, 0, 2, 2, 3),
             sphereAt(1, translation(0, 0, 1)), ball);
    // A convex heptagon and a seven-point star, both prisms: the common
    // outline is the star clipped by the convex heptagon.
    RandomPrimitive heptagon = primitive(Kind::convexPrism, {1.0}, Transform3::identity());
    heptagon.outline = regularPolygon(7, 0.9);
    RandomPrimitive star = primitive(Kind::starPrism, {1.4}, translation(0.3, 0.1, 0));
    star.outline = starOutline(7, 1.0, 0.45);
    std::vector<XY> shiftedStar;
    for (const XY& p : star.outline) shiftedStar.push_back({p.x + 0.3, p.y + 0.1});
    addThree(rows, "heptagon prism and star prism", heptagon, star, polygonArea(clipByConvex(shiftedStar, heptagon.outline)));
    addThree(rows, "boxes sharing only an edge", boxAt(0, 0, 0, 1, 1, 1), boxAt(1, 1, 0, 2, 2, 1), 0.0,
             {false, true, true});
    return rows;
}

}  // namespace morvi::topology::testing
