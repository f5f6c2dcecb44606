#include "document/sketch/snapping/sketch_point_snapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/document_state.h"
#include "document/state/state_services.h"
#include "geometry/ids/identifier_generator.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using testing::failureText;
using Part = SketchReferencePart;

// The refresh services a snap needs, for a test's lifetime: outside sources
// resolve to points at the snapped position (a document curve's centre at
// (20, 20)), coordinate axes to the sketch's own u and v axes, entity 9:0
// to "dimension_source_missing"; model-space points come from a table.
class ScopedSnapServices {
public:
    ScopedSnapServices() : previous_(stateServices()) {
        auto services = std::make_shared<StateServices>(*previous_);
        services->dimensionSourceGeometry = [](const DocumentState&, const SketchFeature&,
                                               const SketchOutsideSource& source) {
            if (source.entity == EntityId(9, 0)) throw std::invalid_argument("dimension_source_missing");
            SketchSelectionReference member;
            member.external = ExternalSketchReference{source.kind,    source.entity,  source.parameter,
                                                      source.point.u, source.point.v, std::nullopt};
            if (source.kind >= 10 && source.kind <= 12) {
                member.external->u = 0;
                member.external->v = 0;
                member.external->secondPoint = source.kind == 10 ? std::pair{1.0, 0.0} : std::pair{0.0, 1.0};
            }
            if (source.centre) {
                member.part = Part::centre;
                member.external->u = 20;
                member.external->v = 20;
            }
            return member;
        };
        services->worldPoint = [this](const DocumentState&, const SketchSnapSource& source) -> std::optional<Point3> {
            const auto found = worldPoints.find(source.source);
            if (found == worldPoints.end()) return std::nullopt;
            return found->second;
        };
        installStateServices(std::move(services));
    }
    ~ScopedSnapServices() { installStateServices(previous_); }
    ScopedSnapServices(const ScopedSnapServices&) = delete;
    ScopedSnapServices& operator=(const ScopedSnapServices&) = delete;

    std::map<EntityId, Point3> worldPoints;

private:
    std::shared_ptr<const StateServices> previous_;
};

SketchSnapSource snapTo(std::uint8_t kind, EntityId source, double parameter, ParameterPoint2 point) {
    return {kind, source, parameter, point};
}

EntityId asEntity(SketchEntityId id) { return retagged<EntityIdTag>(id); }

TEST(SketchPointSnapping, SourcesNameTheirMembers) {
    ScopedSnapServices services;
    const DocumentState document;
    testing::SketchBuilder b;
    const SketchEntityId first = b.line({0, 0}, {4, 0});
    const SketchEntityId second = b.line({4, 0}, {4, 3});
    b.join({first, 2}, {second, 1});
    const SketchEntityId circle = b.circle({9, 9}, 1);
    const SketchEntityId arc = b.arc({5, 5}, 1, 0, 1);

    const auto target = [&](SketchSnapSource source) { return snapTargetReference(document, b.sketch, source); };
    EXPECT_EQ(target(snapTo(1, asEntity(first), 0.0, {0, 0})), testing::startOf(first));
    EXPECT_EQ(target(snapTo(1, asEntity(first), 1.0, {4, 0})), testing::endOf(first));
    EXPECT_EQ(target(snapTo(1, asEntity(first), 0.5, {4, 0})), testing::endOf(first));
    // The joined start of the second line is named by its group's first member.
    EXPECT_EQ(target(snapTo(1, asEntity(second), 0.0, {4, 0})), testing::endOf(first));
    EXPECT_EQ(target(snapTo(2, asEntity(second), 0.3, {4, 1})), testing::whole(second));
    EXPECT_EQ(target(snapTo(14, asEntity(circle), 0.0, {9, 9})), testing::startOf(circle));
    EXPECT_EQ(target(snapTo(14, asEntity(arc), 0.0, {5, 5})), testing::centreOf(arc));
    EXPECT_EQ(failureText([&] { (void)target(snapTo(14, EntityId(1, 99), 0.0, {0, 0})); }), "snap_centre_missing");
    const SketchSelectionReference vertex = target(snapTo(3, EntityId(4, 4), 0.0, {7, 8}));
    ASSERT_TRUE(vertex.external);
    EXPECT_EQ(vertex.external->u, 7);
    // An endpoint of another sketch is outside geometry too.
    EXPECT_TRUE(target(snapTo(1, EntityId(8, 1), 0.0, {1, 1})).external);
}

TEST(SketchPointSnapping, CentreAndAxisSnapsAndTheSchemasTheyNeed) {
    ScopedSnapServices services;
    const DocumentState document;
    testing::SketchBuilder b;
    const SketchEntityId line = b.line({3, 0}, {5, 5});
    const SketchEntityId circle = b.circle({9, 9}, 1);
    b.sketch.header.parameterSchema = 17;
    const SketchSelectionReference held = testing::startOf(line);
    const SketchConstraintId id(2, 50);

    const auto inside = centreSnapRelation(document, b.sketch, held, snapTo(14, asEntity(circle), 0, {9, 9}), id);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->members, (std::vector{held, testing::startOf(circle)}));
    EXPECT_EQ(inside->kind, SketchConstraintKind::coincident);
    EXPECT_EQ(b.sketch.header.parameterSchema, 17);
    const auto edge = centreSnapRelation(document, b.sketch, held, snapTo(15, EntityId(4, 4), 0.7, {3, 0}), id);
    ASSERT_TRUE(edge && edge->members[1].external);
    EXPECT_EQ(edge->members[1].part, Part::centre);
    EXPECT_EQ(b.sketch.header.parameterSchema, 19);
    EXPECT_FALSE(centreSnapRelation(document, b.sketch, held, snapTo(3, EntityId(4, 4), 0, {3, 0}), id));

    // On the first axis the snapped point's parameter is its u.
    const SketchSnapSource onAxis = snapTo(10, EntityId(4, 1), 0, {3, 0});
    const auto axis = axisSnapRelation(document, b.sketch, held, onAxis, id);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->parameter, 3.0);
    EXPECT_TRUE(axis->members[1].external->secondPoint);
    EXPECT_FALSE(axisSnapRelation(document, b.sketch, held, snapTo(10, EntityId(9, 0), 0, {3, 0}), id));
    b.sketch.header.parameterSchema = 18;
    EXPECT_FALSE(axisSnapRelation(document, b.sketch, held, onAxis, id));
    b.sketch.header.parameterSchema = 26;
    b.sketch.sketchKind = SketchKind::spatial;
    EXPECT_FALSE(axisSnapRelation(document, b.sketch, held, onAxis, id));
}

TEST(SketchPointSnapping, PointsOf3dSketchesMustLieOnThePlane) {
    ScopedSnapServices services;
    DocumentState document;
    SketchFeature spatial;
    spatial.sketchKind = SketchKind::spatial;
    const SketchEntityId corner(6, 1);
    spatial.entities.push_back(SketchPointEntity{corner, {0, 0}, false});
    document.features.emplace_back(spatial);

    testing::SketchBuilder b;
    const SketchEntityId line = b.line({3, 0}, {5, 5});
    b.sketch.header.parameterSchema = 24;
    const SketchSelectionReference held = testing::startOf(line);
    const SketchSnapSource source = snapTo(1, asEntity(corner), 0, {3, 0});
    const auto snap = [&] {
        return spatialPointSnapRelation(document, b.sketch, held, source, SketchConstraintId(2, 9));
    };

    EXPECT_EQ(failureText([&] { (void)snap(); }), "snap_source_missing");
    services.worldPoints.insert_or_assign(asEntity(corner), Point3(3, 0, 2e-5));
    EXPECT_EQ(failureText([&] { (void)snap(); }), "off_plane_spatial_sketch_point");
    EXPECT_EQ(b.sketch.header.parameterSchema, 24);
    services.worldPoints.insert_or_assign(asEntity(corner), Point3(3, 0, 5e-6));
    const auto kept = snap();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->members[1].external);
    EXPECT_EQ(b.sketch.header.parameterSchema, 24 > 19 ? 24 : 19);
    // Sketch coordinates in metres: the same 1e-5 mm tolerance is 1e-8 of them.
    document.properties.displayLengthUnit = 1;
    EXPECT_EQ(failureText([&] { (void)snap(); }), "off_plane_spatial_sketch_point");
    document.properties.displayLengthUnit = 7;
    EXPECT_EQ(failureText([&] { (void)snap(); }), "Unknown length unit");
    // Only endpoints of 3-D sketches in the document qualify.
    EXPECT_FALSE(spatialPointSnapRelation(document, b.sketch, held, snapTo(1, EntityId(6, 2), 0, {3, 0}),
                                          SketchConstraintId(2, 9)));
}

TEST(SketchPointSnapping, NewEntitiesAreTiedToTheSnapsThatTouchThem) {
    ScopedSnapServices services;
    const DocumentState document;
    testing::SketchBuilder b;
    const SketchEntityId old = b.line({0, 0}, {4, 3});
    b.sketch.header.parameterSchema = 17;
    const SketchEntityId circle = b.circle({10, 10}, 2);
    const SketchEntityId arc = b.arc({0, 0}, 5, 0, std::numbers::pi / 2);
    const SketchEntityId line = b.line({4, 3}, {8, 0});
    geometry::IdentifierGenerator ids(2, 100);

    const std::vector<SketchSnapSource> sources{
        snapTo(3, EntityId(4, 4), 0, {10 + 4e-6, 10}),  // a model vertex at the circle's centre
        snapTo(1, asEntity(old), 1.0, {4, 3}),          // the old line's end, on the arc and the line
    };
    std::vector<SketchSnapSource> unmatched;
    EXPECT_EQ(applyPointSnaps(document, b.sketch, {circle, arc, line}, sources, ids, 1e-5, &unmatched), 2u);
    EXPECT_TRUE(unmatched.empty());
    ASSERT_EQ(b.sketch.constraints.size(), 2u);
    const auto& centre = std::get<SketchConstraint>(b.sketch.constraints[0]);
    EXPECT_EQ(centre.members[0], testing::startOf(circle));
    EXPECT_TRUE(centre.members[1].external);
    EXPECT_EQ(centre.id, SketchConstraintId(2, 100));
    EXPECT_EQ(b.sketch.header.parameterSchema, 19);
    const auto& through = std::get<SketchConstraint>(b.sketch.constraints[1]);
    EXPECT_EQ(through.members, (std::vector{testing::endOf(old), testing::whole(arc)}));
    EXPECT_NEAR(through.parameter, std::atan2(3.0, 4.0), 1e-12);

    // A line through the point is not tied by the snap; the source comes back.
    unmatched.clear();
    EXPECT_EQ(applyPointSnaps(document, b.sketch, {line}, {sources[1]}, ids, 1e-5, &unmatched), 0u);
    ASSERT_EQ(unmatched.size(), 1u);
    EXPECT_EQ(unmatched[0], sources[1]);
}

// Distances compared near their minimum differ only in the square of the
// offset, so the search finds parameters to about the root of the rounding.
TEST(SketchPointSnapping, NearestCurveParametersAgreeWithClosedForms) {
    constexpr double found = 1e-7;
    const SketchEntity circle = SketchCircleEntity{{}, {1, 1}, 2, false};
    const SketchEntity line = SketchLineEntity{{}, {0, 0}, {8, 6}, false};
    const SketchEntity arc = SketchArcEntity{{}, {0, 0}, 3, 2.5, -2.0, false};
    for (const double angle : {0.3, 1.7, 3.0, 4.4, 6.0}) {
        const ParameterPoint2 p(1 + 5 * std::cos(angle), 1 + 5 * std::sin(angle));
        EXPECT_NEAR(nearestCurveParameter(circle, p), angle, found) << angle;
    }
    EXPECT_NEAR(nearestCurveParameter(line, {1, 7}), (8.0 * 1 + 6.0 * 7) / 100.0, found);
    EXPECT_NEAR(nearestCurveParameter(line, {-5, -5}), 0.0, found);
    // A clockwise arc's range is sorted first; points beyond it go to its ends.
    EXPECT_NEAR(nearestCurveParameter(arc, {3 * std::cos(1.0), 3 * std::sin(1.0)}), 1.0, found);
    EXPECT_NEAR(nearestCurveParameter(arc, {0, -4}), 0.5, found);
    // Near the seam a circle answers at either end of its range.
    const double seam = nearestCurveParameter(circle, {4, 1});
    EXPECT_TRUE(std::fabs(seam) < found || std::fabs(seam - 2 * std::numbers::pi) < found) << seam;
}

TEST(SketchPointSnapping, PartsNearAPoint) {
    testing::SketchBuilder b;
    const SketchEntityId circle = b.circle({1, 1}, 2);
    const SketchEntityId arc = b.arc({5, 5}, 1, 0, 1);
    const SketchEntityId spline = b.spline({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);
    const SketchEntityId line = b.line({0, 0}, {1, 1});
    // A distance equal to the tolerance is near.
    EXPECT_EQ(pointPartNear(b.sketch, circle, {1.25, 1}, 0.25), testing::startOf(circle));
    EXPECT_FALSE(pointPartNear(b.sketch, circle, {1.25 + 1e-12, 1}, 0.25));
    EXPECT_EQ(pointPartNear(b.sketch, arc, {5, 5}, 1e-5), testing::centreOf(arc));
    const auto control = pointPartNear(b.sketch, spline, {3, 2}, 1e-5);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->part, Part::controlPoint);
    EXPECT_EQ(control->controlIndex, 2u);
    EXPECT_FALSE(pointPartNear(b.sketch, line, {0, 0}, 1e-5));
    std::get<SketchSplineEntity>(b.sketch.entities[2]).drivenByEquations = true;
    EXPECT_FALSE(pointPartNear(b.sketch, spline, {3, 2}, 1e-5));
}

TEST(SketchPointSnapping, LinesAlongAnAxisGainAlignmentOnlyWhenItHolds) {
    {
        testing::SketchBuilder b;
        const SketchEntityId flat = b.line({0, 0}, {10, 1e-12});
        const SketchEntityId upright = b.line({20, 0}, {20 + 1e-12, 10});
        const SketchEntityId tilted = b.line({0, 5}, {10, 5 + 1e-9});
        geometry::IdentifierGenerator ids(2, 300);
        EXPECT_EQ(b.sketch.addAxisAlignmentRelations({flat, upright, tilted}, ids), 2u);
        ASSERT_EQ(b.sketch.constraints.size(), 2u);
        EXPECT_EQ(std::get<SketchConstraint>(b.sketch.constraints[0]).kind, SketchConstraintKind::horizontal);
        EXPECT_EQ(std::get<SketchConstraint>(b.sketch.constraints[1]).kind, SketchConstraintKind::vertical);
        const auto& solved = testing::lineOf(b.sketch, flat);
        EXPECT_EQ(solved.start.v, solved.end.v);
        EXPECT_EQ(ids.nextValue(), 302u);
    }
    // A line already held at both ends has no freedom to lose: adding
    // Horizontal would only add a redundant relation. The sketch stays as
    // it was; the identity is used all the same.
    testing::SketchBuilder held;
    const SketchEntityId line = held.line({0, 0}, {10, 0});
    held.fix(testing::startOf(line));
    held.fix(testing::endOf(line));
    const SketchFeature before = held.sketch;
    geometry::IdentifierGenerator ids(2, 300);
    EXPECT_EQ(held.sketch.addAxisAlignmentRelations({line}, ids), 0u);
    EXPECT_EQ(held.sketch, before);
    EXPECT_EQ(ids.nextValue(), 301u);
}

}  // namespace
}  // namespace morvi::document
