#include "document/sketch/solver/cleanup/tied_coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using Kind = SketchConstraintKind;

// A sketch drawn with tied coordinates a hair apart (well within the
// solver's tolerance), and what must hold exactly after the clean-up.
struct TieCase {
    const char* name;
    std::function<SketchFeature()> build;
    std::function<void(const SketchFeature&)> check;
};

SketchBuilder horizontalLine(SketchEntityId& line) {
    SketchBuilder b;
    line = b.line({1, 2}, {7, 2 + 1e-12});
    b.relate(Kind::horizontal, {whole(line)});
    return b;
}

const TieCase tieCases[] = {
    {"horizontal line takes its start's v",
     [] {
         SketchEntityId line;
         return horizontalLine(line).sketch;
     },
     [](const SketchFeature& s) {
         const auto& line = std::get<SketchLineEntity>(s.entities[0]);
         EXPECT_EQ(line.end.v, 2.0);
         EXPECT_EQ(line.start.v, 2.0);
         EXPECT_EQ(line.end.u, 7.0);
     }},
    {"line end joined to an arc end takes the arc's computed end",
     [] {
         SketchBuilder b;
         const SketchEntityId arc = b.arc({0, 0}, 2, 0, std::numbers::pi / 2);
         const auto at = *sketchEndpointPosition(b.sketch, {arc, 2});
         const SketchEntityId line = b.line({at.u + 3e-13, at.v}, {5, 5});
         b.sketch.joinedEndpoints.push_back({{arc, 2}, {line, 1}});
         return b.sketch;
     },
     [](const SketchFeature& s) {
         const auto at = *sketchEndpointPosition(s, {SketchEntityId(1, 1), 2});
         EXPECT_EQ(std::get<SketchLineEntity>(s.entities[1]).start, at);
         EXPECT_EQ(std::get<SketchArcEntity>(s.entities[0]).sweep, std::numbers::pi / 2);
     }},
    {"fixed point and a coincident point both end on the anchor",
     [] {
         SketchBuilder b;
         const SketchEntityId p = b.point({3, 4});
         const SketchEntityId q = b.point({3 + 2e-12, 4 - 1e-12});
         b.fix(whole(p));
         b.relate(Kind::coincident, {startOf(q), startOf(p)});
         return b.sketch;
     },
     [](const SketchFeature& s) {
         EXPECT_EQ(std::get<SketchPointEntity>(s.entities[1]).position, ParameterPoint2(3, 4));
     }},
    {"fixed line with anchors sharing v: both ends take it, u stays",
     [] {
         SketchBuilder b;
         const SketchEntityId line = b.line({1, 5}, {6, 5});
         b.fix(whole(line));
         b.move({line, 2}, {6 + 1e-12, 5 + 1e-12});
         return b.sketch;
     },
     [](const SketchFeature& s) {
         const auto& line = std::get<SketchLineEntity>(s.entities[0]);
         EXPECT_EQ(line.end.v, 5.0);
         EXPECT_EQ(line.end.u, 6 + 1e-12);
     }},
    {"parallel to a horizontal line is horizontal, normal to it vertical",
     [] {
         SketchBuilder b;
         const SketchEntityId base = b.line({0, 0}, {4, 1e-12});
         const SketchEntityId along = b.line({0, 3}, {4, 3 - 1e-12});
         const SketchEntityId across = b.line({6, 0}, {6 + 1e-12, 4});
         b.relate(Kind::horizontal, {whole(base)});
         b.relate(Kind::parallel, {whole(along), whole(base)});
         b.relate(Kind::normal, {whole(base), whole(across)});
         return b.sketch;
     },
     [](const SketchFeature& s) {
         EXPECT_EQ(std::get<SketchLineEntity>(s.entities[1]).end.v, 3.0);
         EXPECT_EQ(std::get<SketchLineEntity>(s.entities[2]).end.u, 6.0);
     }},
    {"a parallel chain takes the horizontal of its last line",
     [] {
         SketchBuilder b;
         const SketchEntityId a = b.line({0, 0}, {4, 1e-12});
         const SketchEntityId m = b.line({0, 1}, {4, 1 + 1e-12});
         const SketchEntityId c = b.line({0, 2}, {4, 2 - 1e-12});
         b.relate(Kind::parallel, {whole(a), whole(m)});
         b.relate(Kind::parallel, {whole(m), whole(c)});
         b.relate(Kind::horizontal, {whole(c)});
         return b.sketch;
     },
     [](const SketchFeature& s) {
         for (int i = 0; i < 3; ++i) {
             const auto& line = std::get<SketchLineEntity>(s.entities[i]);
             EXPECT_EQ(line.start.v, line.end.v) << i;
         }
     }},
    {"a point on a horizontal line takes the line's v",
     [] {
         SketchBuilder b;
         const SketchEntityId line = b.line({0, 1}, {8, 1});
         b.relate(Kind::horizontal, {whole(line)});
         const SketchEntityId p = b.point({3, 1 + 1e-12});
         b.relate(Kind::coincident, {startOf(p), whole(line)});
         return b.sketch;
     },
     [](const SketchFeature& s) { EXPECT_EQ(std::get<SketchPointEntity>(s.entities[1]).position.v, 1.0); }},
    {"a point held on a circle moves radially onto it",
     [] {
         SketchBuilder b;
         const SketchEntityId circle = b.circle({1, 1}, 5);
         const SketchEntityId line = b.line({4, 5 + 1e-11}, {9, 9});
         SketchCoincidence on;
         on.id = SketchConstraintId(2, 77);
         on.subject = {line, 1};
         on.target = {2, retagged<EntityIdTag>(circle), 0.0};
         b.sketch.constraints.emplace_back(on);
         return b.sketch;
     },
     [](const SketchFeature& s) {
         const auto& start = std::get<SketchLineEntity>(s.entities[1]).start;
         EXPECT_EQ(start, sketchEntityPoint(s.entities[0], std::atan2(4 + 1e-11, 3.0)));
     }},
    {"outside point: tied exactly; outside line: projected",
     [] {
         SketchBuilder b;
         const SketchEntityId p = b.point({2 + 1e-12, 3});
         const SketchEntityId q = b.point({5, 5 + 1e-12});
         b.relate(Kind::coincident, {startOf(p), outsidePoint({2, 3})});
         b.relate(Kind::coincident, {startOf(q), outsideLine({0, 0}, {10, 10})}, 0.5);
         return b.sketch;
     },
     [](const SketchFeature& s) {
         EXPECT_EQ(std::get<SketchPointEntity>(s.entities[0]).position, ParameterPoint2(2, 3));
         const auto& q = std::get<SketchPointEntity>(s.entities[1]).position;
         EXPECT_EQ(q.u, q.v);
     }},
    {"a line joined to the start of a spline whose domain starts at 0 meets its first control",
     [] {
         SketchBuilder b;
         const SketchEntityId spline = b.spline({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
         const SketchEntityId line = b.line({-3, -3}, {1e-12, 0});
         b.sketch.joinedEndpoints.push_back({{spline, 1}, {line, 2}});
         return b.sketch;
     },
     [](const SketchFeature& s) { EXPECT_EQ(std::get<SketchLineEntity>(s.entities[1]).end, ParameterPoint2(0, 0)); }},
};

TEST(TiedCoordinates, MakesTiedCoordinatesExactlyEqual) {
    for (const TieCase& c : tieCases) {
        SCOPED_TRACE(c.name);
        SketchFeature sketch = c.build();
        ASSERT_TRUE(sketchConstraintsSatisfied(sketch));
        const SketchFeature before = sketch;
        EXPECT_TRUE(cleanUpTiedCoordinates(sketch));
        EXPECT_NE(sketch, before);
        EXPECT_TRUE(sketchConstraintsSatisfied(sketch));
        c.check(sketch);
        // A second run finds nothing left to do.
        const SketchFeature cleaned = sketch;
        EXPECT_FALSE(cleanUpTiedCoordinates(sketch));
        EXPECT_EQ(sketch, cleaned);
    }
}

TEST(TiedCoordinates, LeavesSketchesItCannotImproveUntouched) {
    struct Case {
        const char* name;
        std::function<SketchFeature()> build;
    };
    const Case cases[] = {
        {"already exact",
         [] {
             SketchEntityId line;
             SketchBuilder b = horizontalLine(line);
             b.move({line, 2}, {7, 2});
             return b.sketch;
         }},
        {"fixed diagonal line ties nothing",
         [] {
             SketchBuilder b;
             const SketchEntityId line = b.line({1, 1}, {4, 5});
             b.fix(whole(line));
             return b.sketch;
         }},
        // Two anchors 1.5e-8 apart held together: solved in the middle, each
        // within the tolerance; exact ties would put both on the first anchor
        // and break the second relation, so the clean-up keeps the sketch.
        {"two different fixed values in one class",
         [] {
             SketchBuilder b;
             const SketchEntityId p = b.point({0, 0});
             const SketchEntityId q = b.point({1.5e-8, 0});
             b.fix(whole(p));
             b.fix(whole(q));
             b.relate(Kind::coincident, {startOf(p), startOf(q)});
             b.sketch.entities[0] = SketchPointEntity{p, {0.75e-8, 0}, false};
             b.sketch.entities[1] = SketchPointEntity{q, {0.75e-8, 0}, false};
             return b.sketch;
         }},
        {"a record that holds no alternative",
         [] {
             SketchEntityId line;
             SketchBuilder b = horizontalLine(line);
             struct Refusing {
                 operator SketchConstraint() const { throw std::runtime_error("valueless"); }
             };
             SketchConstraintEntry broken;
             try {
                 broken.emplace<SketchConstraint>(Refusing{});
             } catch (const std::runtime_error&) {}
             b.sketch.constraints.push_back(broken);
             return b.sketch;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SketchFeature sketch = c.build();
        const SketchFeature before = sketch;
        EXPECT_FALSE(cleanUpTiedCoordinates(sketch));
        if (!sketch.constraints.back().valueless_by_exception()) {
            EXPECT_EQ(sketch, before);
        }
    }
}

TEST(TiedCoordinates, SolvedSketchesComeBackWithExactTies) {
    SketchBuilder b;
    const auto sides = b.heldRectangle();
    std::string error;
    ASSERT_TRUE(solve(b.sketch, std::nullopt, &error)) << error;
    for (int i = 0; i < 4; ++i) {
        const auto& line = lineOf(b.sketch, sides[i]);
        if (i % 2 == 0) {
            EXPECT_EQ(line.start.v, line.end.v) << i;
        } else {
            EXPECT_EQ(line.start.u, line.end.u) << i;
        }
    }
    EXPECT_EQ(lineOf(b.sketch, sides[0]).start, ParameterPoint2(1, 2));
}

}  // namespace
}  // namespace morvi::document
