// Entity measures and distances on the small cases that pick each branch:
// curved faces, circle and line edges, sheets, materials, replaced bodies,
// coordinate systems, and the exact centre and normal distances.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

#include "core/messages/catalogue.h"
#include "core/messages/message_lookup.h"
#include "document/measurement/distance_measurement.h"
#include "document/measurement/entity_measurement.h"
#include "document/measurement/measured_body.h"
#include "document/measurement/measurement_session.h"
#include "tests/document/fixtures/boolean_of_two.h"
#include "tests/document/measurement/reference_helpers.h"
#include "tests/document/measurement/solid_model.h"
#include "tests/topology/support/curved_solid_fixtures.h"

namespace morvi::measurement {
namespace {

using geometry::Point3;
using testing::bodyReference;
using testing::edgeReference;
using testing::faceReference;
using testing::SolidModel;
namespace fixtures = topology::testing;

// The first face or edge of the body whose measurement passes the test.
std::optional<EntityReference> findPart(MeasurementSession& session, const document::BodyId& body, bool faces,
                                        const std::function<bool(const EntityMeasurement&)>& wanted) {
    const MeasuredBody& v = **session.measuredBody(body).value;
    if (faces) {
        for (const auto& face : v.record.faces) {
            const EntityReference r = faceReference(body, face.documentFace);
            if (wanted(*session.measureEntity(r).value)) return r;
        }
        return std::nullopt;
    }
    for (const auto& edge : v.record.edges) {
        const EntityReference r = edgeReference(body, edge.documentEdge);
        if (wanted(*session.measureEntity(r).value)) return r;
    }
    return std::nullopt;
}

EntityReference vertexAt(MeasurementSession& session, const document::BodyId& body, const Point3& at) {
    const MeasuredBody& v = **session.measuredBody(body).value;
    for (const auto& vertex : v.record.vertices) {
        EntityReference r = bodyReference(body);
        r.kind = EntityKind::vertex;
        r.vertex = vertex.documentVertex;
        if ((*session.measureEntity(r).value->position - at).length() < 1e-12) return r;
    }
    ADD_FAILURE() << "no vertex there";
    return {};
}

TEST(MeasurementCases, CurvedFacesAndEdges) {
    SolidModel model;
    const document::BodyId sphere = model.add(fixtures::makeSphereSolid(51, 3.0), 1, 2, 3);
    const document::BodyId cylinder = model.add(fixtures::makeCylinderSolid(52, 4.0, 9.0));
    MeasurementSession session = model.session();
    const auto ball = findPart(session, sphere, true, [](const EntityMeasurement&) { return true; });
    const EntityMeasurement s = *session.measureEntity(*ball).value;
    EXPECT_EQ(*s.radius, 3.0);
    EXPECT_EQ(*s.centre, Point3(1, 2, 3));
    EXPECT_FALSE(s.axis);
    EXPECT_FALSE(s.areaBound);

    const auto band = findPart(session, cylinder, true, [](const EntityMeasurement& m) { return m.radius.has_value(); });
    const EntityMeasurement c = *session.measureEntity(*band).value;
    EXPECT_EQ(*c.radius, 4.0);
    EXPECT_NEAR(std::abs(c.axis->direction.z()), 1.0, 1e-15);
    EXPECT_NEAR(distanceToLine({0, 0, 0}, *c.axis), 0.0, 1e-12);
    EXPECT_FALSE(c.centre);
    // A cap is bounded by circles: measured, but not exactly.
    const auto cap = findPart(session, cylinder, true, [](const EntityMeasurement& m) { return m.outwardNormal.has_value(); });
    EXPECT_FALSE(session.measureEntity(*cap).value->areaBound);
    // The fixture's circles are two half circles each: pi r, exact.
    const auto half = findPart(session, cylinder, false, [](const EntityMeasurement& m) { return m.radius.has_value(); });
    const EntityMeasurement h = *session.measureEntity(*half).value;
    EXPECT_TRUE(h.lengthExact);
    EXPECT_DOUBLE_EQ(*h.length, std::numbers::pi * 4.0);
    const auto seam = findPart(session, cylinder, false, [](const EntityMeasurement& m) { return m.line.has_value(); });
    const EntityMeasurement line = *session.measureEntity(*seam).value;
    EXPECT_EQ(*line.length, 9.0);
    EXPECT_NEAR(std::abs(line.line->direction.z()), 1.0, 1e-15);
}

TEST(MeasurementCases, SheetsMaterialsAndReplacedBodies) {
    SolidModel model;
    const document::BodyId sheet = model.add(fixtures::makeWindowedBand(53).sheet);
    const document::BodyId block = model.add(fixtures::makeBlock(54, 0, 0, 0, 2, 2, 2));
    document::Material foam;
    foam.id = "custom-1";
    foam.name = "Foam";
    model.s.state.materials["custom-1"] = foam;
    model.s.state.bodyMaterials[block] = "custom-1";
    MeasurementSession session = model.session();
    const BodyMeasures band = *session.measureEntity(bodyReference(sheet)).value->bodyMeasures;
    EXPECT_FALSE(band.solid);
    EXPECT_GT(band.area, 0.0);
    EXPECT_FALSE(band.volume);
    EXPECT_EQ(band.massUnavailable, "A surface body has area only.");
    const BodyMeasures foamBlock = *session.measureEntity(bodyReference(block)).value->bodyMeasures;
    EXPECT_EQ(foamBlock.material, "Foam");
    EXPECT_EQ(foamBlock.massUnavailable, "Foam has no density.");
    EXPECT_FALSE(foamBlock.mass);

    document::testing::BooleanOfTwo boolean(document::testing::box(0, 0, 0, 10, 10, 10),
                                            document::testing::box(5, 0, 0, 15, 10, 10),
                                            topology::SolidBooleanOperation::unite);
    boolean.publish(boolean.evaluate(), document::BodyId(7, 5000));
    MeasurementSession after(std::make_shared<const document::DocumentState>(boolean.s.state), nullptr);
    const document::BrepBodyRecord& consumed = boolean.s.body(boolean.s.bodyOf(boolean.first));
    const auto replaced = after.measureEntity(faceReference(consumed.id, consumed.faces.front().documentFace));
    EXPECT_EQ(replaced.code, "entity_not_found");
    EXPECT_NE(replaced.message.find("was replaced by feature"), std::string::npos) << replaced.message;
    // Distances name such a body only as missing.
    const auto between = after.measureBetween(faceReference(consumed.id, consumed.faces.front().documentFace),
                                              bodyReference(document::BodyId(7, 5000)));
    EXPECT_EQ(between.message, "The entity is not in the model.");
}

TEST(MeasurementCases, CoordinateSystems) {
    SolidModel model;
    document::SecondaryCoordinateFeature system;
    system.header.id = model.s.nextFeatureId();
    system.header.kind = document::FeatureKind::coordinateSystem;
    system.header.name = "Coordinate System";
    model.s.state.features.emplace_back(system);
    model.s.state.rollbackMarker = model.s.state.features.front().id();
    MeasurementSession session = model.session();
    EntityReference origin;
    origin.kind = EntityKind::origin;
    origin.coordinateSystem = model.s.state.features.front().id();
    EXPECT_EQ(*session.measureEntity(origin).value->position, Point3(0, 0, 0));
    origin.coordinateSystem = system.header.id;
    EXPECT_EQ(session.measureEntity(origin).message, "The coordinate system is not available in the model.");
    EntityReference axis;
    axis.kind = EntityKind::axis;
    axis.axis = document::EntityId(document::testing::regenerationNamespace, 903);
    const auto z = session.measureEntity(axis);
    ASSERT_TRUE(z.ok());
    EXPECT_EQ(z.value->axis->direction, geometry::Vector3(0, 0, 1));
    axis.axis = document::EntityId(document::testing::regenerationNamespace, 12345);
    EXPECT_EQ(session.measureEntity(axis).code, "entity_not_found");
}

TEST(MeasurementCases, ExactDistancesBetweenFeatures) {
    SolidModel model;
    const document::FeatureId boxFeature = model.s.addBox(0, 0, 10, 10, 0, 10);
    document::BrepBodyRecord& boxRecord = model.s.state.bodies.back();
    document::testing::publishVertices(model.s, boxRecord);
    const document::BodyId box = model.s.bodyOf(boxFeature);
    const document::BodyId cylinder = model.add(fixtures::makeCylinderSolid(55, 4.0, 9.0), 30, 0, 0);
    const document::BodyId ball = model.add(fixtures::makeSphereSolid(56, 1.0), 0, 30, 0);
    const document::BodyId other = model.add(fixtures::makeSphereSolid(57, 2.0), 0, 30, 7);
    MeasurementSession session = model.session();

    const EntityReference corner = vertexAt(session, box, {10, 10, 10});
    const auto bottom = *findPart(session, box, true, [](const EntityMeasurement& m) { return m.outwardNormal->z() < -0.5; });
    const auto onPlane = session.measureBetween(corner, bottom).value;
    EXPECT_EQ(onPlane->normalDistanceKind, NormalDistanceKind::pointToPlane);
    EXPECT_NEAR(*onPlane->normalDistance, 10.0, 1e-12);
    EXPECT_NEAR(onPlane->minimum, 10.0, 1e-12);

    const auto baseEdge = *findPart(session, box, false, [](const EntityMeasurement& m) {
        return m.line && std::abs(m.line->direction.x()) > 0.5 && m.line->point.z() == 0.0 && m.line->point.y() == 0.0;
    });
    const auto toLine = session.measureBetween(corner, baseEdge).value;
    EXPECT_EQ(toLine->normalDistanceKind, NormalDistanceKind::pointToLine);
    EXPECT_NEAR(*toLine->normalDistance, std::sqrt(200.0), 1e-12);
    EXPECT_FALSE(toLine->centreDistance);
    // A bottom edge lies parallel to the top face.
    const auto top = *findPart(session, box, true, [](const EntityMeasurement& m) { return m.outwardNormal->z() > 0.5; });
    const auto parallel = session.measureBetween(baseEdge, top).value;
    EXPECT_EQ(parallel->normalDistanceKind, NormalDistanceKind::parallelLineToPlane);
    EXPECT_NEAR(*parallel->normalDistance, 10.0, 1e-12);
    EXPECT_EQ(parallel->angleKind, AngleKind::linePlane);
    EXPECT_NEAR(*parallel->angle, 0.0, 1e-9);

    const auto band = *findPart(session, cylinder, true, [](const EntityMeasurement& m) { return m.radius.has_value(); });
    const auto toAxis = session.measureBetween(band, corner).value;
    EXPECT_EQ(toAxis->centreDistanceKind, CentreDistanceKind::centreToAxis);
    EXPECT_NEAR(*toAxis->centreDistance, std::hypot(20.0, 10.0), 1e-12);
    EXPECT_FALSE(toAxis->normalDistance);
    EXPECT_GT(toAxis->bound, 0.0);

    const auto ballFace = *findPart(session, ball, true, [](const EntityMeasurement&) { return true; });
    const auto otherFace = *findPart(session, other, true, [](const EntityMeasurement&) { return true; });
    const auto centres = session.measureBetween(ballFace, otherFace).value;
    EXPECT_EQ(centres->centreDistanceKind, CentreDistanceKind::centres);
    EXPECT_NEAR(*centres->centreDistance, 7.0, 1e-12);
    // The meshes lie inside their spheres, so the gap is measured a little
    // wide, within the bound.
    EXPECT_NEAR(centres->minimum, 4.0, centres->bound);

    // One half circle at the bottom, one at the top: their planes are
    // parallel at the height, and their centres that far apart.
    const auto low = *findPart(session, cylinder, false,
                               [](const EntityMeasurement& m) { return m.centre && m.centre->z() == 0.0; });
    const auto high = *findPart(session, cylinder, false,
                                [](const EntityMeasurement& m) { return m.centre && m.centre->z() == 9.0; });
    const auto rims = session.measureBetween(low, high).value;
    EXPECT_EQ(rims->angleKind, AngleKind::planes);
    EXPECT_NEAR(*rims->angle, 0.0, 1e-9);
    EXPECT_EQ(rims->normalDistanceKind, NormalDistanceKind::parallelPlanes);
    EXPECT_NEAR(*rims->normalDistance, 9.0, 1e-12);
    EXPECT_EQ(rims->centreDistanceKind, CentreDistanceKind::centres);
    EXPECT_NEAR(*rims->centreDistance, 9.0, 1e-12);

    // The y axis passes the band 26 mm from its surface.
    EntityReference yAxis;
    yAxis.kind = EntityKind::axis;
    yAxis.axis = document::EntityId(document::testing::regenerationNamespace, 902);
    const auto axisToFace = session.measureBetween(yAxis, band).value;
    EXPECT_TRUE(axisToFace->maximumUnbounded);
    EXPECT_EQ(axisToFace->maximum, 0.0);
    EXPECT_EQ(axisToFace->bound, (*session.measuredBody(cylinder).value)->chordTolerance);
    EXPECT_NEAR(axisToFace->minimum, 26.0, axisToFace->bound + 1e-12);
}

TEST(MeasurementCases, StraightnessAndUnitVectors) {
    struct Case {
        std::vector<Point3> points;
        bool straight;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, true},
        {{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}}, false},  // runs back
        {{{0, 0, 0}, {1, 1e-6, 0}, {3, 0, 0}}, false},           // leaves the line
        {{{0, 0, 0}, {1, 1e-12, 0}, {3, 0, 0}}, true},           // within the tolerance
        {{{1, 1, 1}}, false},
        {{{1, 1, 1}, {1, 1, 1}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isStraight(c.points), c.straight) << c.points.size();
    EXPECT_EQ(normalizedOrZero({3, 4, 0}), geometry::Vector3(0.6, 0.8, 0));
    EXPECT_EQ(normalizedOrZero({0, 0, 0}), geometry::Vector3(0, 0, 0));
    EXPECT_THROW((void)normalizedOrZero({1e308, 1e308, 0}), std::invalid_argument);
    EntityReference a;
    EntityReference b;
    b.sketchRole = SketchPointRole::end;  // a field a body does not use still counts
    EXPECT_NE(a, b);
}

// The texts the engine returns are the catalogue's rows, so the catalogue
// resolves them to their numbers.
TEST(MeasurementCases, FailureTextsAreTheCatalogueRows) {
    const std::pair<std::uint16_t, const char*> rows[] = {
        {3922, measure_text::bodyNotInModel},   {3924, measure_text::edgeNotInModel},
        {3925, measure_text::emptyVolume},      {3926, measure_text::entityNotFound},
        {3927, measure_text::entityNotInModel}, {3928, measure_text::faceNotInModel},
        {3930, measure_text::massNoMaterial},   {3931, measure_text::noFaces},
        {3932, measure_text::sameEntity},       {3934, measure_text::unsupportedBody},
        {3935, measure_text::unsupportedGeometry}, {3936, measure_text::vertexNotInModel},
    };
    for (const auto& [number, text] : rows) {
        const messages::CatalogueRecord* record = messages::findByNumber(number);
        ASSERT_NE(record, nullptr) << number;
        EXPECT_EQ(record->message, text) << number;
    }
}

}  // namespace
}  // namespace morvi::measurement
