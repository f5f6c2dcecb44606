#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "display/tessellation/tessellation_settings.h"
#include "document/measurement/distance_measurement.h"
#include "document/measurement/entity_measurement.h"
#include "document/measurement/interference_check.h"
#include "document/measurement/measurement_session.h"
#include "tests/document/fixtures/boolean_of_two.h"
#include "tests/document/measurement/reference_helpers.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "tests/document/fixtures/regeneration_state.h"

namespace morvi::measurement {
namespace {

using document::testing::RegenerationState;
using testing::bodyReference;
using testing::edgeReference;
using testing::faceReference;

struct Model {
    RegenerationState s;
    MeasurementSession session() const {
        return MeasurementSession(std::make_shared<const document::DocumentState>(s.state), nullptr);
    }
};

document::BodyId addBox(Model& m, double x0, double y0, double z0, double x1, double y1, double z1) {
    return m.s.bodyOf(m.s.addBox(x0, y0, x1, y1, z0, z1));
}

TEST(MeasureEntity, BoxIsExactWithItsMass) {
    Model m;
    const document::BodyId box = addBox(m, 0, 0, 0, 10, 20, 30);
    document::Material steel;
    steel.id = "steel";
    steel.name = "Steel";
    steel.density = 7850.0;
    m.s.state.materials["steel"] = steel;
    m.s.state.bodyMaterials[box] = "steel";
    MeasurementSession session = m.session();
    const auto result = session.measureEntity(bodyReference(box));
    ASSERT_TRUE(result.ok()) << result.message;
    const BodyMeasures& b = *result.value->bodyMeasures;
    EXPECT_NEAR(*b.volume, 6000.0, 1e-9);
    EXPECT_NEAR(b.area, 2200.0, 1e-9);
    EXPECT_EQ(*b.volumeBound, 0.0);
    EXPECT_EQ(*b.centreBound, 0.0);
    EXPECT_NEAR((*b.centreOfGravity - geometry::Point3(5, 10, 15)).length(), 0.0, 1e-9);
    EXPECT_NEAR(*b.mass, 0.0471, 1e-12);
    EXPECT_EQ(*b.massBound, 0.0);
    EXPECT_EQ(b.material, "Steel");
    // Every face of the box is planar with straight edges, and each measures
    // its own exact area with an outward normal.
    const MeasuredBody& v = **session.measuredBody(box).value;
    EXPECT_TRUE(v.exact);
    EXPECT_EQ(v.exactFaces.size(), 6u);
    double areas = 0.0;
    for (const auto& face : v.record.faces) {
        const auto f = session.measureEntity(faceReference(box, face.documentFace));
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(*f.value->areaBound, 0.0);
        const geometry::Vector3 outward = *f.value->centroid - geometry::Point3(5, 10, 15);
        EXPECT_GT(geometry::dot(*f.value->outwardNormal, outward), 0.0);
        areas += *f.value->area;
    }
    EXPECT_NEAR(areas, 2200.0, 1e-9);
}

TEST(MeasureEntity, CylinderWithinItsBoundsAndCircleEdgesExact) {
    Model m;
    const double radius = 5.0, length = 12.0;
    const document::BodyId body = m.s.bodyOf(m.s.addCylinder(length, radius));
    MeasurementSession session = m.session();
    const auto result = session.measureEntity(bodyReference(body));
    ASSERT_TRUE(result.ok()) << result.message;
    const BodyMeasures& b = *result.value->bodyMeasures;
    const double exact = std::numbers::pi * radius * radius * length;
    ASSERT_TRUE(b.volumeBound);
    EXPECT_GT(*b.volumeBound, 0.0);
    EXPECT_LE(std::abs(*b.volume - exact), *b.volumeBound);
    EXPECT_EQ(b.massUnavailable, "No material is assigned.");
    const MeasuredBody& v = **session.measuredBody(body).value;
    EXPECT_FALSE(v.exact);
    int circles = 0;
    for (const auto& edge : v.record.edges) {
        const auto e = session.measureEntity(edgeReference(body, edge.documentEdge));
        ASSERT_TRUE(e.ok());
        if (!e.value->radius) continue;
        ++circles;
        EXPECT_TRUE(e.value->lengthExact);
        EXPECT_DOUBLE_EQ(*e.value->length, 2 * std::numbers::pi * radius);
    }
    EXPECT_EQ(circles, 2);
}

TEST(MeasureEntity, FacesMeshedFlatGiveNoBound) {
    // A curved face the tessellation could only triangulate flat from its
    // boundary lies farther from its surface than the chord: the chord
    // bounds nothing then, so no bound is claimed rather than a false one.
    Model m;
    const document::BodyId body = m.s.bodyOf(m.s.addCylinder(12.0, 5.0));
    MeasurementSession session = m.session();
    session.builder = [](const auto& record, const auto& holder, const auto& tolerances) {
        auto measured = std::make_shared<MeasuredBody>(*buildMeasuredBody(record, holder, tolerances));
        measured->unrefinedFaces.insert(measured->triangles.front().face);
        return std::shared_ptr<const MeasuredBody>(measured);
    };
    const BodyMeasures b = *session.measureEntity(bodyReference(body)).value->bodyMeasures;
    EXPECT_TRUE(b.volume);
    EXPECT_FALSE(b.volumeBound);
    EXPECT_FALSE(b.centreBound);
    EXPECT_FALSE(b.massBound);
}

TEST(MeasuredBody, ChordScheduleAndCache) {
    geometry::BoundingBox3 cube, large, tiny;
    cube.include({0, 0, 0}), cube.include({10, 10, 10});
    large.include({0, 0, 0}), large.include({500, 0, 0});
    tiny.include({0, 0, 0}), tiny.include({0.5, 0, 0});
    EXPECT_NEAR(refinedChord(cube, 1e-5), 1e-4 * std::sqrt(300.0), 1e-15);
    EXPECT_EQ(refinedChord(large, 1e-5), 0.05);
    EXPECT_EQ(refinedChord(tiny, 1e-5), 1e-4);

    Model m;
    const document::BodyId box = addBox(m, 0, 0, 0, 10, 10, 10);
    // Every finer build hits a limit: m, 2m, 4m, 8m are tried, then the
    // 0.05 mm body stands and the call succeeds. A build that does not
    // converge is treated the same way.
    for (const bool limit : {true, false}) {
        MeasurementSession session = m.session();
        std::vector<double> chords;
        session.builder = [&](const auto& record, const auto& holder, const auto& tolerances) {
            chords.push_back(tolerances.chord);
            if (tolerances.chord < 0.05) {
                if (limit) throw std::length_error("Display tessellation vertex limit exceeded");
                throw std::runtime_error("Refinement did not converge");
            }
            return buildMeasuredBody(record, holder, tolerances);
        };
        const auto first = session.measuredBody(box);
        ASSERT_TRUE(first.ok()) << first.message;
        const double t = 1e-4 * std::sqrt(300.0);
        ASSERT_EQ(chords.size(), 5u);
        EXPECT_EQ(chords[0], 0.05);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(chords[1 + i], t * std::pow(2.0, i), 1e-15);
        EXPECT_EQ((*first.value)->chordTolerance, 0.05);
        EXPECT_EQ(session.measuredBody(box).value, first.value);
        EXPECT_EQ(chords.size(), 5u);
    }
    // A geometry refusal stays fatal.
    MeasurementSession refused = m.session();
    refused.builder = [](const auto& record, const auto& holder, const auto& tolerances) {
        if (tolerances.chord < 0.05) throw std::invalid_argument("bad trims");
        return buildMeasuredBody(record, holder, tolerances);
    };
    const auto failed = refused.measuredBody(box);
    EXPECT_EQ(failed.code, "measurement_tessellation_failed");
    EXPECT_EQ(failed.message, "The body could not be tessellated: bad trims");
    EXPECT_TRUE(refused.measuredBodies.empty());
}

TEST(MeasureEntity, MissingAndConsumedBodies) {
    document::testing::BooleanOfTwo boolean(document::testing::box(0, 0, 0, 10, 10, 10),
                                            document::testing::box(5, 0, 0, 15, 10, 10),
                                            topology::SolidBooleanOperation::unite);
    MeasurementSession session(std::make_shared<const document::DocumentState>(boolean.s.state), nullptr);
    const auto consumed = session.measuredBody(boolean.s.bodyOf(boolean.first));
    EXPECT_EQ(consumed.code, "entity_not_found");
    EXPECT_EQ(consumed.message, "The body is not in the model.");
    const auto unknown = session.measureEntity(bodyReference(document::BodyId(7, 99999)));
    EXPECT_EQ(unknown.message, "The entity is not in the model.");
}

TEST(MeasureBetween, OppositeAndAdjacentCubeFaces) {
    Model m;
    const document::BodyId cube = addBox(m, 0, 0, 0, 10, 10, 10);
    MeasurementSession session = m.session();
    ASSERT_TRUE(session.measuredBody(cube).ok());
    const MeasuredBody& v = **session.measuredBody(cube).value;
    std::optional<EntityReference> bottom, top, side;
    for (const auto& face : v.record.faces) {
        const EntityReference r = faceReference(cube, face.documentFace);
        const geometry::Vector3 n = *session.measureEntity(r).value->outwardNormal;
        if (n.z() < -0.5) bottom = r;
        if (n.z() > 0.5) top = r;
        if (n.x() > 0.5) side = r;
    }
    ASSERT_TRUE(bottom && top && side);
    const auto opposite = session.measureBetween(*bottom, *top);
    ASSERT_TRUE(opposite.ok()) << opposite.message;
    EXPECT_NEAR(opposite.value->minimum, 10.0, 1e-12);
    EXPECT_EQ(opposite.value->bound, 0.0);
    EXPECT_NEAR(*opposite.value->normalDistance, 10.0, 1e-12);
    EXPECT_EQ(opposite.value->normalDistanceKind, NormalDistanceKind::parallelPlanes);
    EXPECT_NEAR(*opposite.value->angle, 0.0, 1e-6);
    EXPECT_EQ(opposite.value->angleKind, AngleKind::planes);
    EXPECT_NEAR(*opposite.value->normalAngle, 180.0, 1e-6);
    EXPECT_NEAR(opposite.value->maximum, std::sqrt(300.0), 1e-12);
    const auto adjacent = session.measureBetween(*bottom, *side);
    ASSERT_TRUE(adjacent.ok());
    EXPECT_EQ(adjacent.value->minimum, 0.0);
    EXPECT_NEAR(*adjacent.value->angle, 90.0, 1e-9);
    EXPECT_NEAR(*adjacent.value->normalAngle, 90.0, 1e-9);
    EXPECT_FALSE(adjacent.value->normalDistance);
    EXPECT_EQ(session.measureBetween(*top, *top).message, "Choose two different entities.");
}

TEST(MeasureBetween, AxesOfTheOrigin) {
    Model m;
    MeasurementSession session = m.session();
    EntityReference x;
    x.kind = EntityKind::axis;
    x.axis = document::EntityId(document::testing::regenerationNamespace, 901);
    EntityReference y = x;
    y.axis = document::EntityId(document::testing::regenerationNamespace, 902);
    const auto result = session.measureBetween(x, y);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.value->minimum, 0.0);
    EXPECT_TRUE(result.value->maximumUnbounded);
    EXPECT_EQ(result.value->maximum, 0.0);
    EXPECT_EQ(*result.value->centreDistance, 0.0);
    EXPECT_EQ(result.value->centreDistanceKind, CentreDistanceKind::skewAxesClosestApproach);
    EXPECT_NEAR(*result.value->angle, 90.0, 1e-12);
    EXPECT_EQ(result.value->angleKind, AngleKind::lines);
    EXPECT_FALSE(result.value->normalDistance);
}

TEST(MeasureBetween, SkewLinesClosestApproach) {
    // Lines x along z = 0 and y through (0, 0, 3) and (5, 0, 3): the exact
    // gap |c . (pB - pA)| / |c| = 3 with the feet at the two origins.
    const MeasuredLine a{{0, 0, 0}, {1, 0, 0}};
    const MeasuredLine b{{5, 0, 3}, {0, 1, 0}};
    const PointPairDistance d = closestPointsOfLines(a, b);
    EXPECT_NEAR(d.distance, 3.0, 1e-15);
    EXPECT_EQ(d.first, geometry::Point3(5, 0, 0));
    EXPECT_EQ(d.second, geometry::Point3(5, 0, 3));
    EXPECT_NEAR(distanceToLine({2, 4, 0}, a), 4.0, 1e-15);
}

struct InterferenceCase {
    const char* name;
    std::array<double, 6> a;
    std::array<double, 6> b;
    InterferenceState state;
    double volume;  // of the common solid; negative for none
};

TEST(Interference, VerdictsOfBoxPairs) {
    const InterferenceCase cases[] = {
        {"apart", {0, 0, 0, 10, 10, 10}, {20, 0, 0, 30, 10, 10}, InterferenceState::clear, -1},
        {"touching", {0, 0, 0, 10, 10, 10}, {10, 2, 2, 20, 8, 8}, InterferenceState::touching, 0},
        {"slab", {0, 0, 0, 10, 10, 10}, {8, 0, 0, 18, 10, 10}, InterferenceState::overlapping, 200},
        // 45 mm between the surfaces, yet the small cube lies inside the block.
        {"nested", {0, 0, 0, 100, 100, 100}, {45, 45, 45, 55, 55, 55}, InterferenceState::overlapping, 1000},
    };
    for (const InterferenceCase& c : cases) {
        Model m;
        const auto bodyA = addBox(m, c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
        const auto bodyB = addBox(m, c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        MeasurementSession session = m.session();
        const InterferenceBudget budget{6, 4};
        const auto result = checkInterference(session, bodyA, bodyB, {}, &budget);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.message;
        EXPECT_EQ(result.value->state, c.state) << c.name << " " << result.value->note;
        if (c.volume <= 0) {
            EXPECT_NEAR(result.value->clearance, c.volume < 0 ? 10.0 : 0.0, 1e-12) << c.name;
            EXPECT_FALSE(result.value->overlapVolume) << c.name;
            continue;
        }
        ASSERT_TRUE(result.value->overlapVolume) << c.name;
        EXPECT_LE(std::abs(*result.value->overlapVolume - c.volume), *result.value->overlapVolumeBound + 1e-9)
            << c.name;
        EXPECT_EQ(result.value->clearance, 0.0);
    }
}

TEST(Interference, UnclassifiablePointsLeaveTheVerdictOpen) {
    // Two overlapping 300-gon prisms: more faces than the classifier takes
    // on, so no surface point can be placed. Reading that as "no point
    // inside" would call the clash "touching".
    Model m;
    const document::FeatureId sketch = m.s.addSketch(document::testing::rectangleSketch(0, 0, 1, 1));
    const auto outline = topology::testing::regularPolygon(300, 10.0);
    const document::FeatureId first = m.s.nextFeatureId();
    m.s.addBodyFeature(first, sketch, topology::testing::makePrism(31, outline, 0, 10).brep);
    const document::FeatureId second = m.s.nextFeatureId();
    m.s.addBodyFeature(second, sketch, topology::testing::makePrism(32, topology::testing::regularPolygon(300, 10.0, 12.0), 5, 15).brep);
    MeasurementSession session = m.session();
    const InterferenceBudget budget{0.5, 4};
    const auto result = checkInterference(session, m.s.bodyOf(first), m.s.bodyOf(second), {}, &budget);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.value->state, InterferenceState::unresolved) << result.value->note;
    EXPECT_FALSE(result.value->judgedFromSurfacePoints);
    EXPECT_GT(result.value->pointsTried, 0u);
    EXPECT_EQ(result.value->pointsInside, 0u);
    EXPECT_NE(result.value->note.find("surface points could not be classified"), std::string::npos)
        << result.value->note;
}

TEST(Interference, BudgetsAndRefusals) {
    Model m;
    const auto bodyA = addBox(m, 0, 0, 0, 10, 10, 10);
    const auto bodyB = addBox(m, 8, 0, 0, 18, 10, 10);
    MeasurementSession session = m.session();
    const InterferenceBudget none{0, 0};
    const auto spent = checkInterference(session, bodyA, bodyB, {}, &none);
    ASSERT_TRUE(spent.ok());
    EXPECT_EQ(spent.value->state, InterferenceState::unresolved);
    EXPECT_EQ(spent.value->note, "not checked: the time for this call was used");
    EXPECT_EQ(spent.value->clearance, 0.0);
    const InterferenceBudget endless{std::numeric_limits<double>::quiet_NaN(), 4};
    EXPECT_EQ(checkInterference(session, bodyA, bodyB, {}, &endless).code, "interference_budget_invalid");
    EXPECT_EQ(checkInterference(session, bodyA, bodyA, {}, &none).message, "Choose two different bodies.");
    EXPECT_STREQ(interferenceStateName(static_cast<InterferenceState>(7)), "unresolved");
    // A cancelled caller stops the deadline predicate at once.
    EXPECT_TRUE(until(100.0, [] { return true; })());
    EXPECT_FALSE(until(100.0, {})());
    EXPECT_TRUE(until(0.0, {})());
}

}  // namespace
}  // namespace morvi::measurement
