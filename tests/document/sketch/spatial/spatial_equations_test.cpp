#include "document/sketch/spatial/spatial_equations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "document/sketch/spatial/spatial_variables.h"
#include "tests/document/fakes/fake_sketch_services.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;
using Kind = SketchConstraintKind;
using Part = SketchReferencePart;
using Values = std::vector<double>;

constexpr double scale = 7.0;

// Independent closed forms of the residuals, read from the solver's unknowns.
Point3 at(const Values& x, std::size_t i) { return Point3(x[i], x[i + 1], x[i + 2]); }
Vector3 unit(const Vector3& v) { return v / v.length(); }
Vector3 rodrigues(const Vector3& v, const Vector3& rho) {
    const double angle = rho.length();
    if (angle == 0.0) return v;
    const Vector3 k = rho / angle;
    return v * std::cos(angle) + geometry::cross(k, v) * std::sin(angle) +
           k * (geometry::dot(k, v) * (1 - std::cos(angle)));
}
void add(Values& r, const Vector3& v) {
    r.push_back(v.x());
    r.push_back(v.y());
    r.push_back(v.z());
}

// A circle or arc as its unknowns give it, tilted from its stored frame.
struct Round {
    Point3 centre;
    Vector3 x, y, z;
    double radius;
    [[nodiscard]] Point3 at(double angle) const {
        return centre + x * (radius * std::cos(angle)) + y * (radius * std::sin(angle));
    }
};
Round roundOf(const Values& x, std::size_t i, const geometry::AxisPlacement3& stored) {
    const Vector3 rho = stored.xDirection().vector() * x[i + 3] + stored.yDirection().vector() * x[i + 4];
    const Vector3 z = unit(rodrigues(stored.axis().vector(), rho));
    const Vector3 xd = unit(rodrigues(stored.xDirection().vector(), rho));
    return {at(x, i), xd, geometry::cross(z, xd), z, x[i + 5]};
}

struct LineAt {
    Point3 a, b;
    [[nodiscard]] Vector3 d() const { return unit(b - a); }
    [[nodiscard]] Point3 operator()(double t) const { return a + (b - a) * t; }
};
LineAt lineOf(const Values& x, std::size_t i) { return {at(x, i), at(x, i + 3)}; }

Point3 mirrored(const Point3& q, const LineAt& axis) {
    const Vector3 offset = q - axis.a;
    return axis.a + axis.d() * (2 * geometry::dot(offset, axis.d())) - offset;
}

SketchConstraint relationOf(Kind kind, std::vector<SketchSelectionReference> members, double parameter = 0.0) {
    SketchConstraint relation;
    relation.id = SketchConstraintId(5, 700);
    relation.kind = kind;
    relation.members = std::move(members);
    relation.parameter = parameter;
    return relation;
}

const geometry::AxisPlacement3 tilted = frameAt({1, -1, 2}, {0.2, 0.3, 1}, {1, 0, 0.1});
const geometry::AxisPlacement3 other = frameAt({3, 1, 2.5}, {-0.1, 0.3, 1}, {0, 1, 0});

struct Case {
    const char* name;
    std::function<void(SpatialSketch&)> build;
    std::function<Values(const Values&)> closedForm;
};

std::vector<Case> cases() {
    return {
        {"point held on a line past its end",
         [](SpatialSketch& s) {
             const auto a = s.line({0, 0, 1}, {1, 2, 3});
             const auto b = s.line({4, 0, 0}, {4, 3, 1});
             s.sketch.constraints.emplace_back(relationOf(Kind::coincident, {member(a, Part::start), member(b)}, 1.3));
         },
         [](const Values& x) {
             const LineAt b = lineOf(x, 6);
             const double t = x[12];
             Values r{std::max({0.0, -t, t - 1.0})};
             add(r, (at(x, 0) - b(std::clamp(t, 0.0, 1.0))) / scale);
             return r;
         }},
        {"point held on an arc past its end",
         [](SpatialSketch& s) {
             const auto p = s.point({2, 2, 2});
             const auto arc = s.arc(tilted, 2.0, 0.4, 1.1);
             s.sketch.constraints.emplace_back(relationOf(Kind::coincident, {member(p), member(arc)}, 1.7));
         },
         [](const Values& x) {
             const Round arc = roundOf(x, 3, tilted);
             const double lo = std::min(x[9], x[9] + x[10]);
             const double hi = std::max(x[9], x[9] + x[10]);
             const double t = x[11];
             Values r{std::max({0.0, lo - t, t - hi})};
             add(r, (at(x, 0) - arc.at(std::clamp(t, lo, hi))) / scale);
             return r;
         }},
        {"joined ends before the solve",
         [](SpatialSketch& s) {
             const auto a = s.line({0, 0, 1}, {1, 2, 3});
             const auto b = s.line({1.1, 2, 3.2}, {4, 3, 1});
             s.sketch.constraints.emplace_back(relationOf(Kind::join, {member(a, Part::end), member(b, Part::start)}));
         },
         [](const Values& x) {
             Values r;
             add(r, (at(x, 3) - at(x, 6)) / scale);
             return r;
         }},
        {"point on the second axis",
         [](SpatialSketch& s) {
             const auto p = s.point({0.5, 3, -0.25});
             s.sketch.constraints.emplace_back(
                 relationOf(Kind::coincident, {member(p), coordinate(coordinateAxis1Kind + 1)}, 2.0));
         },
         [](const Values& x) {
             Values r;
             add(r, (at(x, 0) - Point3(0, x[3], 0)) / scale);
             return r;
         }},
        {"normal",
         [](SpatialSketch& s) {
             const auto a = s.line({0, 0, 0}, {2, 1, 0.5});
             const auto b = s.line({1, 1, 1}, {0, 3, 2});
             s.sketch.constraints.emplace_back(relationOf(Kind::normal, {member(a), member(b)}));
         },
         [](const Values& x) { return Values{geometry::dot(lineOf(x, 0).d(), lineOf(x, 6).d())}; }},
        {"parallel and collinear",
         [](SpatialSketch& s) {
             const auto a = s.line({0, 0, 0}, {2, 1, 0.5});
             const auto b = s.line({1, 1, 1}, {3, 2.2, 1.4});
             s.sketch.constraints.emplace_back(relationOf(Kind::parallel, {member(a), member(b)}));
             s.sketch.constraints.emplace_back(relationOf(Kind::collinear, {member(a), member(b)}));
         },
         [](const Values& x) {
             const LineAt a = lineOf(x, 0);
             const LineAt b = lineOf(x, 6);
             Values r;
             add(r, geometry::cross(a.d(), b.d()));
             add(r, geometry::cross(a.d(), b.d()));
             add(r, geometry::cross(b.a - a.a, a.d()) / scale);
             return r;
         }},
        {"equal lines and a midpoint",
         [](SpatialSketch& s) {
             const auto a = s.line({0, 0, 0}, {2, 1, 0.5});
             const auto b = s.line({1, 1, 1}, {3, 2.2, 1.4});
             const auto p = s.point({2, 1.5, 1.5});
             s.sketch.constraints.emplace_back(relationOf(Kind::equal, {member(a), member(b)}));
             s.sketch.constraints.emplace_back(relationOf(Kind::midpoint, {member(p, Part::start), member(b)}));
         },
         [](const Values& x) {
             const LineAt a = lineOf(x, 0);
             const LineAt b = lineOf(x, 6);
             Values r{((a.b - a.a).length() - (b.b - b.a).length()) / scale};
             add(r, (at(x, 12) - b(0.5)) / scale);
             return r;
         }},
        {"horizontal points and a vertical line",
         [](SpatialSketch& s) {
             const auto p = s.point({1, 2, 3});
             const auto q = s.point({4, 2.5, 3.5});
             const auto line = s.line({0, 0, 0}, {0.2, 3, 0.1});
             SketchConstraint horizontal = relationOf(Kind::horizontal, {member(p), member(q)});
             horizontal.frame = tilted;
             SketchConstraint vertical = relationOf(Kind::vertical, {member(line)});
             vertical.frame = tilted;
             s.sketch.constraints.emplace_back(horizontal);
             s.sketch.constraints.emplace_back(vertical);
         },
         [](const Values& x) {
             Values r;
             add(r, geometry::cross(at(x, 0) - at(x, 3), tilted.xDirection().vector()) / scale);
             add(r, geometry::cross(lineOf(x, 6).d(), tilted.yDirection().vector()));
             return r;
         }},
        {"symmetric points and lines",
         [](SpatialSketch& s) {
             const auto p = s.point({1, 2, 0.1});
             const auto q = s.point({-1, 2.2, -0.1});
             const auto a = s.line({1, 0, 0}, {2, 1, 0});
             const auto b = s.line({-1, 0, 0.2}, {-2, 1.1, 0});
             const auto axis = s.line({0, -1, 0}, {0, 4, 0.05});
             for (const auto& [first, second] :
                  {std::pair{member(p, Part::start), member(q, Part::start)}, std::pair{member(a), member(b)}}) {
                 SketchConstraint symmetric = relationOf(Kind::symmetric, {first, second, member(axis)});
                 symmetric.frame = worldFrame();
                 s.sketch.constraints.emplace_back(symmetric);
             }
         },
         [](const Values& x) {
             const LineAt axis = lineOf(x, 18);
             const Vector3 n(0, 0, 1);
             Values r;
             const auto mirror = [&](const Point3& q) {
                 r.push_back(geometry::dot(q - axis.a, n) / scale);
                 return mirrored(q, axis);
             };
             r.push_back(geometry::dot(axis.d(), n));
             add(r, (mirror(at(x, 0)) - at(x, 3)) / scale);
             r.push_back(geometry::dot(axis.d(), n));
             for (int k = 0; k <= 7; ++k) add(r, (mirror(lineOf(x, 6)(k / 7.0)) - lineOf(x, 12)(k / 7.0)) / scale);
             return r;
         }},
        {"a line tangent to a circle",
         [](SpatialSketch& s) {
             const auto line = s.line({0, 0, 2}, {3, 0.5, 2.1});
             const auto circle = s.circle(tilted, 1.5);
             s.sketch.constraints.emplace_back(relationOf(Kind::tangent, {member(circle), member(line)}));
         },
         [](const Values& x) {
             const LineAt line = lineOf(x, 0);
             const Round circle = roundOf(x, 6, tilted);
             return Values{geometry::dot(line.d(), circle.z), geometry::dot(line.a - circle.centre, circle.z) / scale,
                           (geometry::cross(circle.centre - line.a, line.d()).length() - circle.radius) / scale};
         }},
        {"circles tangent, concentric and equal",
         [](SpatialSketch& s) {
             const auto a = s.circle(tilted, 1.5);
             const auto b = s.circle(other, 0.75);
             SketchConstraint inside = relationOf(Kind::tangent, {member(a), member(b)});
             inside.internal = true;
             s.sketch.constraints.emplace_back(relationOf(Kind::tangent, {member(a), member(b)}));
             s.sketch.constraints.emplace_back(inside);
             s.sketch.constraints.emplace_back(relationOf(Kind::concentric, {member(a), member(b)}));
             s.sketch.constraints.emplace_back(relationOf(Kind::equal, {member(a), member(b)}));
         },
         [](const Values& x) {
             const Round a = roundOf(x, 0, tilted);
             const Round b = roundOf(x, 6, other);
             Values r;
             for (const double reach : {a.radius + b.radius, std::fabs(a.radius - b.radius)}) {
                 add(r, geometry::cross(a.z, b.z));
                 r.push_back(geometry::dot(a.centre - b.centre, b.z) / scale);
                 r.push_back(((a.centre - b.centre).length() - reach) / scale);
             }
             add(r, (a.centre - b.centre) / scale);
             add(r, geometry::cross(a.z, b.z));
             r.push_back((a.radius - b.radius) / scale);
             return r;
         }},
        {"fixed point and fixed line",
         [](SpatialSketch& s) {
             const auto p = s.point({1, 2, 3});
             const auto line = s.line({0, 1, 0}, {2, 2, 1});
             SketchConstraint point = relationOf(Kind::fixed, {member(p, Part::start)});
             point.anchors = {Point3(1.5, 2, 2.5)};
             SketchConstraint held = relationOf(Kind::fixed, {member(line)});
             held.anchors = {Point3(0, 0, 0), Point3(0, 3, 0)};
             s.sketch.constraints.emplace_back(point);
             s.sketch.constraints.emplace_back(held);
         },
         [](const Values& x) {
             Values r;
             add(r, (at(x, 0) - Point3(1.5, 2, 2.5)) / scale);
             for (const std::size_t i : {3u, 6u}) {
                 const Vector3 w = (at(x, i) - Point3(0, 0, 0)) / scale;
                 add(r, Vector3(w.x(), 0, w.z()));
             }
             return r;
         }},
        {"a point on a sphere and one snapped near a line",
         [](SpatialSketch& s) {
             const auto p = s.point({1, 2, 3});
             const auto line = s.line({0, 1, 0}, {2, 2, 1});
             SketchConstraint on = relationOf(Kind::onSurface, {member(p), coordinate(coordinateOriginKind)});
             RelationSurface sphere;
             sphere.kind = 4;
             sphere.frame = {0.5, 0.5, 0.5, 0, 0, 1, 1, 0, 0, 0, 1, 0};
             sphere.radius = 2;
             on.surface = sphere;
             s.sketch.constraints.emplace_back(on);
             SketchConstraint snapped = relationOf(Kind::coincident, {member(line)}, -0.2);
             snapped.snap = SketchSnapTarget{7, EntityId(9, 9), 0.0, 1, 1.5, 0.5};
             s.sketch.constraints.emplace_back(snapped);
         },
         [](const Values& x) {
             Values r{((at(x, 0) - Point3(0.5, 0.5, 0.5)).length() - 2) / scale};
             r.push_back(std::max({0.0, -x[9], x[9] - 1}));
             add(r, (lineOf(x, 3)(std::clamp(x[9], 0.0, 1.0)) - Point3(1, 1.5, 0.5)) / scale);
             return r;
         }},
        {"a spline tangent to the line it is joined to",
         [](SpatialSketch& s) {
             const auto line = s.line({-2, 0.1, 0}, {0, 0, 0});
             const auto spline = s.spline(worldFrame(), {{0, 0}, {1, 0.2}, {2, 1}, {3, 1}}, {0, 0.3, 0.2, 0});
             s.sketch.joinedEndpoints = {{{line, 2}, {spline, 1}}};
             s.sketch.constraints.emplace_back(relationOf(Kind::tangent, {member(spline), member(line)}));
         },
         [](const Values& x) {
             Values r;
             add(r, (at(x, 6) - at(x, 3)) / scale);
             const Vector3 a = (at(x, 9) - at(x, 6)) * 3.0;
             const Vector3 b = at(x, 3) - at(x, 0);
             add(r, geometry::cross(a, b) / (a.length() * b.length()));
             return r;
         }},
    };
}

Values residualsAt(const SketchFeature& sketch, const Values& x) {
    Values r;
    EXPECT_TRUE(buildSpatialSketchEquations(applySpatialVariables(sketch, x), scale, r));
    return r;
}

TEST(SpatialEquations, EveryRelationKindAgreesWithItsClosedFormAndFiniteDifferences) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        SpatialSketch s;
        c.build(s);
        const Values x = collectSpatialVariables(s.sketch);
        Values r;
        ASSERT_TRUE(buildSpatialSketchEquations(s.sketch, scale, r));
        const Values expected = c.closedForm(x);
        ASSERT_EQ(r.size(), expected.size());
        for (std::size_t k = 0; k < r.size(); ++k) EXPECT_NEAR(r[k], expected[k], 1e-12) << k;
        // Each unknown moved both ways: the residuals follow the closed form,
        // and so do their central differences.
        const double h = 1e-6;
        for (std::size_t i = 0; i < x.size(); ++i) {
            Values plus = x;
            Values minus = x;
            plus[i] += h;
            minus[i] -= h;
            const Values rp = residualsAt(s.sketch, plus);
            const Values rm = residualsAt(s.sketch, minus);
            const Values ep = c.closedForm(plus);
            const Values em = c.closedForm(minus);
            ASSERT_EQ(rp.size(), ep.size());
            for (std::size_t k = 0; k < rp.size(); ++k) {
                EXPECT_NEAR(rp[k], ep[k], 1e-12) << "unknown " << i << " residual " << k;
                EXPECT_NEAR((rp[k] - rm[k]) / (2 * h), (ep[k] - em[k]) / (2 * h), 1e-6)
                    << "unknown " << i << " residual " << k;
            }
        }
    }
}

TEST(SpatialEquations, DimensionsAndGroups) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const auto a = s.line({0, 0, 0}, {1, 0, 0});
    const auto b = s.line({1, 0, 0}, {1, 1, 1});
    const auto p = s.point({3, 4, 0});
    s.sketch.joinedEndpoints = {{{a, 2}, {b, 1}}};
    s.sketch.constraints.emplace_back(relationOf(Kind::normal, {member(a), member(b)}));
    s.sketch.constraints.emplace_back(relationOf(Kind::coincident, {member(p), coordinate(coordinateAxis1Kind)}, 3.0));
    SketchDimension angle;
    angle.id = EntityId(5, 800);
    angle.references = {member(a), member(b)};
    angle.kind = "angle";
    angle.value = 89.0;
    SketchDimension distance;
    distance.id = EntityId(5, 801);
    distance.references = {member(a, Part::start), member(p)};
    distance.value = 4.0;
    SketchDimension reference = distance;
    reference.driving = 0;
    s.sketch.dimensions = {angle, reference, distance};

    Values r;
    std::vector<sketch_solver::SpatialEquationGroup> groups;
    ASSERT_TRUE(buildSpatialSketchEquations(s.sketch, scale, r, &groups));
    ASSERT_EQ(r.size(), 3u + 1 + 3 + 1 + 1);
    EXPECT_NEAR(r[7], (90.0 - 89.0) / 180.0, 1e-12);  // whatever the scale
    EXPECT_NEAR(r[8], (5.0 - 4.0) / scale, 1e-12);
    ASSERT_EQ(groups.size(), 4u);  // the joined endpoints have none; the reference dimension none
    const std::uint64_t bounds[][2] = {{3, 4}, {4, 7}, {7, 8}, {8, 9}};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].firstEquation, bounds[g][0]);
        EXPECT_EQ(groups[g].endEquation, bounds[g][1]);
        EXPECT_EQ(groups[g].relation.has_value(), g < 2);
        EXPECT_EQ(groups[g].dimension.has_value(), g >= 2);
    }
    EXPECT_EQ(*groups[3].dimension, EntityId(5, 801));
}

TEST(SpatialEquations, WhatCannotBeBuiltIsFalse) {
    const auto build = [](const std::function<void(SpatialSketch&)>& setup) {
        SpatialSketch s;
        setup(s);
        Values r;
        return buildSpatialSketchEquations(s.sketch, scale, r);
    };
    EXPECT_FALSE(build([](SpatialSketch& s) {
        const auto line = s.line({0, 0, 0}, {1, 0, 0});
        s.sketch.constraints.emplace_back(relationOf(Kind::horizontal, {member(line)}));  // no frame
    }));
    EXPECT_FALSE(build([](SpatialSketch& s) {
        const auto line = s.line({0, 0, 0}, {1, 0, 0});
        const auto circle = s.circle(tilted, 1);
        s.sketch.constraints.emplace_back(relationOf(Kind::equal, {member(line), member(circle)}));
    }));
    EXPECT_FALSE(build([](SpatialSketch& s) {
        const auto p = s.point({0, 0, 0});
        const auto line = s.line({0, 0, 0}, {1, 0, 0});
        s.sketch.constraints.emplace_back(relationOf(Kind::pierce, {member(p), member(line)}));
    }));
    EXPECT_FALSE(build([](SpatialSketch& s) {
        s.line({0, 0, 0}, {1, 0, 0});
        s.sketch.constraints.emplace_back(SketchCoincidence{});
    }));
    EXPECT_FALSE(build([](SpatialSketch& s) {
        s.line({0, 0, 0}, {1, 0, 0});
        s.sketch.spatialPlacements.clear();  // an entity without placement
    }));
}

}  // namespace
}  // namespace morvi::document
