#include "document/sketch/relation_member_rules.h"

#include <gtest/gtest.h>

#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using Kind = SketchConstraintKind;
using Part = SketchReferencePart;

TEST(RelationMemberRules, KindsTakeTheirOwnMemberShapes) {
    SpatialSketch s;
    const SketchEntityId a = s.line({0, 0, 0}, {1, 0, 0});
    const SketchEntityId b = s.line({1, 0, 0}, {2, 1, 0});
    const SketchEntityId arc = s.arc(worldFrame(), 1, 0, 1);
    const SketchEntityId bigArc = s.arc(worldFrame(), 3, 0, 1);
    const SketchEntityId circle = s.circle(worldFrame(), 2);
    const SketchEntityId p = s.point({5, 5, 5});
    const SketchEntityId q = s.point({6, 5, 5});
    s.sketch.joinedEndpoints = {{{a, 2}, {b, 1}}};
    const struct Case {
        const char* name;
        Kind kind;
        std::vector<SketchSelectionReference> members;
        bool accepted;
    } cases[] = {
        {"no members", Kind::fixed, {}, false},
        {"four members", Kind::symmetric, {member(p), member(q), member(a), member(b)}, false},
        {"two ends of one group", Kind::coincident, {member(a, Part::end), member(b, Part::start)}, false},
        {"join of a line end and an arc end", Kind::join, {member(a, Part::start), member(arc, Part::end)}, false},
        {"join of two line ends", Kind::join, {member(a, Part::start), member(b, Part::end)}, true},
        {"coincident of two line ends", Kind::coincident, {member(a, Part::start), member(b, Part::end)}, false},
        {"equal line and circle", Kind::equal, {member(a), member(circle)}, false},
        {"equal arcs of other radii", Kind::equal, {member(arc), member(bigArc)}, true},
        {"symmetric whole points", Kind::symmetric, {member(p), member(q), member(a)}, false},
        {"symmetric points by their start",
         Kind::symmetric,
         {member(p, Part::start), member(q, Part::start), member(a)},
         true},
        {"tangent of two lines", Kind::tangent, {member(a), member(b)}, false},
        {"tangent of a line and an arc", Kind::tangent, {member(a), member(arc)}, true},
        {"control point of a line", Kind::fixed, {member(a, Part::controlPoint)}, false},
        {"two axes", Kind::parallel, {coordinate(coordinateAxis1Kind), coordinate(coordinateAxis3Kind)}, false},
        {"origin with an axis position",
         Kind::coincident,
         {member(p, Part::start),
          [] {
              SketchSelectionReference origin = coordinate(coordinateOriginKind);
              origin.external->secondPoint = std::pair{1.0, 0.0};
              return origin;
          }()},
         false},
        {"point on an axis", Kind::coincident, {member(p), coordinate(coordinateAxis1Kind)}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(relationGeometrySupported(s.sketch, c.kind, c.members), c.accepted) << c.name;
}

}  // namespace
}  // namespace morvi::document
