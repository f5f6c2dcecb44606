#include "document/holes/hole_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "document/bodies/brep_body_record.h"
#include "document/features/extrusion_parameters.h"
#include "document/features/feature_record.h"
#include "document/holes/hole_callout.h"
#include "document/holes/hole_face_owner.h"
#include "document/holes/hole_feature_cut.h"
#include "document/holes/hole_placement_sketch.h"
#include "document/holes/hole_position_candidates.h"
#include "document/profiles/sketch_profile.h"
#include "document/regeneration/feature_version_table.h"
#include "document/regeneration/model_holes.h"
#include "document/regeneration/vertex_publication.h"
#include "document/solids/extrude_loops.h"
#include "document/state/state_services.h"
#include "geometry/ids/identifier_generator.h"
#include "geometry/ids/split_mix64.h"
#include "geometry/surfaces/planar_surface.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/trims/face_trim_retry.h"

namespace morvi::document {
namespace hole_placement_test {

using geometry::Point3;
using testing::failureText;
using testing::RegenerationState;

// Face supports take the face's own plane carried by its body's placement.
class ScopedFaceSupport {
public:
    ScopedFaceSupport() : previous_(stateServices()) {
        auto services = std::make_shared<StateServices>(*previous_);
        services->sketchSupportPlacement = [](const DocumentState& state, const SketchSupport& support) {
            const std::optional<FaceOwner> owner = findFaceOwner(state, std::get<FaceSupport>(support).face);
            if (!owner) throw std::invalid_argument("Sketch face support is missing (face)");
            const PlanarBrepFace planar = findPlanarBrepFace(*asBodyFeature(owner->producer)->brep, owner->brepFace);
            if (planar.plane == nullptr) throw std::invalid_argument("Sketch face support must be planar");
            const geometry::Transform3 toWorld = ownerPlacement(*owner);
            const geometry::AxisPlacement3& frame = planar.plane->placement();
            return geometry::AxisPlacement3(toWorld.applyToPoint(frame.origin()),
                                            toWorld.applyToDirection(frame.axis()),
                                            toWorld.applyToDirection(frame.xDirection()));
        };
        installStateServices(std::move(services));
    }
    ~ScopedFaceSupport() { installStateServices(previous_); }
    ScopedFaceSupport(const ScopedFaceSupport&) = delete;
    ScopedFaceSupport& operator=(const ScopedFaceSupport&) = delete;

private:
    std::shared_ptr<const StateServices> previous_;
};

// A 40 x 30 x 10 plate with a bore of radius 4 at (30, 15), a 10 mm cube
// beside it, and a cylinder.
class HolePlacementTest : public ::testing::Test {
protected:
    HolePlacementTest() {
        std::vector<SketchEntity> curves = testing::polygonCurves(1, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
        curves.push_back(testing::circleCurve(5, 30, 15, 4));
        const FeatureId sketch = doc.addSketch(testing::planarSketch(std::move(curves)));
        const FeatureId id = doc.nextFeatureId();
        plate = doc.addBodyFeature(id, sketch, testing::prismOf(doc.sketch(sketch), 0, 10, id.value()));
        cube = doc.addBox(100, 0, 110, 10, 0, 10);
        cylinder = doc.addCylinder(10, 3);
        plateBody = doc.bodyOf(plate);
    }

    // The face of the body whose plane lies at height z with a z normal.
    [[nodiscard]] FaceId faceAt(const BodyId& body, double z) const {
        for (const BrepBodyFaceEntry& entry : doc.body(body).faces) {
            const FaceOwner owner = *findFaceOwner(doc.state, entry.documentFace);
            const PlanarBrepFace planar = findPlanarBrepFace(*asBodyFeature(owner.producer)->brep, entry.brepFace);
            if (planar.plane == nullptr) continue;
            const geometry::AxisPlacement3& frame = planar.plane->placement();
            if (std::fabs(std::fabs(frame.axis().z()) - 1.0) < 1e-12 && std::fabs(frame.origin().z() - z) < 1e-9)
                return entry.documentFace;
        }
        throw std::out_of_range("no face at that height");
    }
    [[nodiscard]] FaceId curvedFace(const BodyId& body) const {
        for (const BrepBodyFaceEntry& entry : doc.body(body).faces) {
            const FaceOwner owner = *findFaceOwner(doc.state, entry.documentFace);
            if (findPlanarBrepFace(*asBodyFeature(owner.producer)->brep, entry.brepFace).plane == nullptr)
                return entry.documentFace;
        }
        throw std::out_of_range("no curved face");
    }

    [[nodiscard]] static HoleFacePick pickAt(const FaceId& face, const std::vector<Point3>& points) {
        HoleFacePick pick{face, {}};
        for (const Point3& p : points) pick.positions.push_back({p.x(), p.y(), p.z(), std::nullopt});
        return pick;
    }

    [[nodiscard]] SketchFeature sketchOn(const FaceId& face, const std::vector<Point3>& points) {
        return buildHolePlacementSketch(doc.state, pickAt(face, points), nullptr, identifiers);
    }

    ScopedFaceSupport support;
    RegenerationState doc;
    FeatureId plate;
    FeatureId cube;
    FeatureId cylinder;
    BodyId plateBody;
    geometry::IdentifierGenerator identifiers{regenerationNamespaceForTests, 5000};
    static constexpr std::uint64_t regenerationNamespaceForTests = testing::regenerationNamespace;
};

TEST_F(HolePlacementTest, PlacementSketchRefusalsComeInCheckOrder) {
    const FaceId top = faceAt(plateBody, 10);
    const struct {
        const char* name;
        HoleFacePick pick;
        std::string expected;
    } cases[] = {
        {"unknown face", pickAt(FaceId(7, 999999), {{5, 5, 10}}),
         "hole_sketch_not_on_face: The positions must be picked on a planar face of a solid body."},
        {"curved face, no positions", pickAt(curvedFace(doc.bodyOf(cylinder)), {}),
         "hole_face_not_planar: Holes are placed on a planar face; the picked face is curved."},
        {"no positions", pickAt(top, {}), "hole_no_points: Click on the face to place a hole."},
        {"1e-4 above the plane", pickAt(top, {{5, 5, 10 + 1e-4}}),
         "hole_point_off_face: Position 1 does not lie in the plane of the picked face."},
        {"second of two below", pickAt(top, {{5, 5, 10}, {6, 6, 10 - 2e-5}}),
         "hole_point_off_face: Position 2 does not lie in the plane of the picked face."},
        {"1e-6 above the plane", pickAt(top, {{5, 5, 10 + 1e-6}}), "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { (void)buildHolePlacementSketch(doc.state, c.pick, nullptr, identifiers); }),
                  c.expected)
            << c.name;
    }
}

TEST_F(HolePlacementTest, NewSketchIsFixedPointsInTheFacePlane) {
    const FaceId top = faceAt(plateBody, 10);
    const std::uint64_t first = identifiers.nextValue();
    const SketchFeature sketch = sketchOn(top, {{5, 5, 10 + 1e-6}, {20, 25, 10}});

    EXPECT_EQ(sketch.header.id, FeatureId(7, first));
    EXPECT_EQ(sketch.identifiers, EntityId(7, first + 1));
    EXPECT_EQ(sketch.header.kind, FeatureKind::sketch);
    EXPECT_EQ(sketch.header.name, "Sketch");
    EXPECT_EQ(sketch.header.version(), currentFeatureVersion(FeatureKind::sketch).version);
    EXPECT_EQ(std::get<FaceSupport>(sketch.support).face, top);
    ASSERT_EQ(placementPoints(sketch).size(), 2u);
    ASSERT_EQ(sketch.constraints.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const SketchPointEntity& point = *placementPoints(sketch)[i];
        EXPECT_EQ(point.id, SketchEntityId(7, first + 2 + i));
        const Point3 world = sketch.frame.pointAt(point.position.u, point.position.v, 0.0);
        const Point3 expected = i == 0 ? Point3(5, 5, 10) : Point3(20, 25, 10);
        EXPECT_NEAR((world - expected).length(), 0.0, 1e-12);  // projected into the plane
        const auto& fixed = std::get<SketchConstraint>(sketch.constraints[i]);
        EXPECT_EQ(fixed.id, SketchConstraintId(7, first + 4 + i));
        EXPECT_EQ(fixed.kind, SketchConstraintKind::fixed);
        ASSERT_EQ(fixed.members.size(), 1u);
        EXPECT_EQ(fixed.members[0].entity, point.id);
        ASSERT_EQ(fixed.anchors.size(), 1u);
        EXPECT_NEAR(fixed.anchors[0].x(), point.position.u, 1e-12);
        EXPECT_NEAR(fixed.anchors[0].y(), point.position.v, 1e-12);
    }
}

TEST_F(HolePlacementTest, EditingKeepsIdentitiesOfTheFirstPointsAndDropsTheRest) {
    const FaceId top = faceAt(plateBody, 10);
    SketchFeature old = sketchOn(top, {{5, 5, 10}, {6, 5, 10}, {7, 5, 10}});
    old.header.name = "Placement";
    old.header.parameterSchema = 12;
    old.entities.push_back(testing::lineCurve(77, 0, 0, 1, 1));
    const std::vector<const SketchPointEntity*> oldPoints = placementPoints(old);

    const std::uint64_t before = identifiers.nextValue();
    const SketchFeature edited = buildHolePlacementSketch(
        doc.state, pickAt(top, {{1, 1, 10}, {2, 1, 10}, {3, 1, 10}, {4, 1, 10}, {5, 1, 10}}), &old, identifiers);

    EXPECT_EQ(identifiers.nextValue() - before, 7u);  // two points, five relations
    EXPECT_EQ(edited.header.id, old.header.id);
    EXPECT_EQ(edited.identifiers, old.identifiers);
    EXPECT_EQ(edited.header.name, "Placement");
    EXPECT_EQ(edited.header.parameterSchema, 18);
    ASSERT_EQ(edited.entities.size(), 5u);
    const std::vector<const SketchPointEntity*> points = placementPoints(edited);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(points[i]->id, oldPoints[i]->id);
    EXPECT_EQ(points[3]->id, SketchEntityId(7, before));
    EXPECT_EQ(points[4]->id, SketchEntityId(7, before + 1));
    EXPECT_EQ(edited.constraints.size(), 5u);
}

TEST_F(HolePlacementTest, ResolvedPositionsAndOutwardNormals) {
    // The plate moved: its body turned a quarter about x and lifted.
    BrepBodyRecord& body = doc.state.bodies.front();
    ASSERT_EQ(body.id, plateBody);
    const FaceId top = faceAt(plateBody, 10);
    const FaceId bottom = faceAt(plateBody, 0);
    const SketchFeature onTop = sketchOn(top, {{5, 5, 10}, {20, 25, 10}});
    const SketchFeature onBottom = sketchOn(bottom, {{5, 5, 0}});

    const HolePlacement up = resolveHolePlacement(doc.state, onTop, plateBody, doc.state.features.size());
    EXPECT_NEAR((geometry::Vector3(up.outwardNormal) - geometry::Vector3(0, 0, 1)).length(), 0.0, 1e-15);
    ASSERT_EQ(up.positions.size(), 2u);
    EXPECT_NEAR((up.positions[1] - Point3(20, 25, 10)).length(), 0.0, 1e-12);
    EXPECT_EQ(up.points[1], placementPoints(onTop)[1]->id);
    EXPECT_EQ(up.target.brep, asBodyFeature(doc.state.findFeature(plate))->brep);
    EXPECT_EQ(up.target.identity, topology::IdentityWords::of(plateBody));

    const HolePlacement down = resolveHolePlacement(doc.state, onBottom, plateBody, doc.state.features.size());
    EXPECT_NEAR((geometry::Vector3(down.outwardNormal) - geometry::Vector3(0, 0, -1)).length(), 0.0, 1e-15);

    body.placement = geometry::Transform3::fromAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 50});
    const SketchFeature moved = sketchOn(top, {{5, -10, 55}});
    const HolePlacement turned = resolveHolePlacement(doc.state, moved, plateBody, doc.state.features.size());
    EXPECT_NEAR((geometry::Vector3(turned.outwardNormal) - geometry::Vector3(0, -1, 0)).length(), 0.0, 1e-15);
    EXPECT_NEAR((turned.positions[0] - Point3(5, -10, 55)).length(), 0.0, 1e-12);
}

TEST_F(HolePlacementTest, ResolutionRefusalsComeInCheckOrder) {
    const FaceId top = faceAt(plateBody, 10);
    const FaceId cubeTop = faceAt(doc.bodyOf(cube), 10);
    const std::size_t all = doc.state.features.size();
    const SketchFeature good = sketchOn(top, {{5, 5, 10}, {30, 15, 10}});

    SketchFeature spatial = good;
    spatial.sketchKind = SketchKind::spatial;
    SketchFeature onDatum = good;
    onDatum.support = DatumSupport{EntityId(7, 903)};
    SketchFeature construction = good;
    for (SketchEntity& entity : construction.entities) std::get<SketchPointEntity>(entity).construction = true;
    SketchFeature onOtherBody = sketchOn(cubeTop, {{105, 5, 10}});
    SketchFeature offFace = sketchOn(top, {{5, 5, 10}, {-3, 5, 10}});
    SketchFeature onEdge = sketchOn(top, {{0, 12, 10}});

    // A surface copy of the plate, published as its own body.
    topology::BrepStorage sheetStorage = asBodyFeature(doc.state.findFeature(plate))->brep->storage;
    sheetStorage.bodies.front().solid = false;
    const FeatureId sheet = doc.addBodyFeature(doc.nextFeatureId(), doc.state.features[1].id(),
                                               topology::makeBrep(std::move(sheetStorage)));
    const BodyId sheetBody = doc.bodyOf(sheet);
    FaceId sheetTop;
    for (const BrepBodyFaceEntry& e : doc.body(sheetBody).faces)
        if (e.brepFace == [&] {
                for (const BrepBodyFaceEntry& p : doc.body(plateBody).faces)
                    if (p.documentFace == top) return p.brepFace;
                return topology::FaceId();
            }())
            sheetTop = e.documentFace;
    const SketchFeature onSheet = sketchOn(sheetTop, {{5, 5, 10}});  // the sketch itself is accepted

    const struct {
        const char* name;
        const SketchFeature* sketch;
        BodyId target;
        std::size_t index;
        std::string expected;
    } cases[] = {
        {"3-D sketch", &spatial, plateBody, all,
         "hole_sketch_not_on_face: The placement sketch must be a 2D sketch on a planar face of the target."},
        {"datum support", &onDatum, plateBody, all,
         "hole_sketch_not_on_face: The placement sketch must be a 2D sketch on a planar face of the target."},
        {"absent target", &good, BodyId(7, 424242), all,
         "hole_target_not_solid: The Hole's target is not an active solid body before it."},
        {"target made after the Hole", &good, plateBody, 2,
         "hole_target_not_solid: The Hole's target is not an active solid body before it."},
        {"surface body", &onSheet, sheetBody, doc.state.features.size(),
         "hole_target_not_solid: A Hole cuts a solid body; the placement face is on a surface body."},
        {"face of another body", &onOtherBody, plateBody, all,
         "hole_sketch_not_on_face: The placement sketch's face is not a face of the Hole's target."},
        {"construction points only", &construction, plateBody, all,
         "hole_no_points: The placement sketch has no point to place a hole at."},
        {"point in the bore", &good, plateBody, all,
         "hole_point_off_face: Point 2 of the placement sketch lies off the placement face."},
        {"point beside the plate", &offFace, plateBody, all,
         "hole_point_off_face: Point 2 of the placement sketch lies off the placement face."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { (void)resolveHolePlacement(doc.state, *c.sketch, c.target, c.index); }), c.expected)
            << c.name;
    }
    // A point on the face's edge is one no winding ray decides.
    EXPECT_EQ(failureText([&] {
                  (void)resolveHolePlacement(doc.state, onEdge, plateBody, all);
              }).rfind("trim_point_ambiguous: ", 0),
              0u);
}

TEST_F(HolePlacementTest, CurvedSupportFaceIsRefusedAsNotPlanar) {
    // A sketch claiming the cylinder's round face: only resolution can see it.
    const FaceId top = faceAt(plateBody, 10);
    SketchFeature sketch = sketchOn(top, {{5, 5, 10}});
    const BodyId round = doc.bodyOf(cylinder);
    sketch.support = FaceSupport{curvedFace(round)};
    EXPECT_EQ(failureText([&] { (void)resolveHolePlacement(doc.state, sketch, round, doc.state.features.size()); }),
              "hole_face_not_planar: The placement sketch's face is not planar.");
}

TEST_F(HolePlacementTest, CandidatesAreTheFaceVerticesAndCentresInItsPlane) {
    for (BrepBodyRecord& body : doc.state.bodies) {
        std::uint64_t next = 70000;
        const FeatureRecord& producer = *doc.state.findFeature(body.producer);
        publishBodyVertices(
            doc.state, body, *asBodyFeature(&producer)->brep, [&] { return VertexId(7, next++); }, nullptr, false,
            nullptr);
    }
    const std::vector<HolePositionCandidate> candidates = holePositionCandidates(doc.state, faceAt(plateBody, 10));
    std::set<std::pair<long, long>> corners;
    std::set<EntityId> sources;
    int centres = 0;
    for (const HolePositionCandidate& c : candidates) {
        EXPECT_NEAR(c.position.z(), 10.0, 1e-12);
        EXPECT_TRUE(sources.insert(c.source).second);
        if (c.kind == HolePositionCandidate::circleCentreKind) {
            ++centres;
            EXPECT_NEAR((c.position - Point3(30, 15, 10)).length(), 0.0, 1e-12);
        } else {
            EXPECT_EQ(c.kind, HolePositionCandidate::vertexKind);
            corners.insert({std::lround(c.position.x()), std::lround(c.position.y())});
        }
    }
    EXPECT_EQ(centres, 1);  // the bore's bottom circle lies 10 mm below the face
    for (const auto& corner : {std::pair{0L, 0L}, {40L, 0L}, {40L, 30L}, {0L, 30L}})
        EXPECT_TRUE(corners.contains(corner));
    EXPECT_TRUE(holePositionCandidates(doc.state, curvedFace(doc.bodyOf(cylinder))).empty());
    EXPECT_TRUE(holePositionCandidates(doc.state, FaceId(7, 999999)).empty());
}

TEST(HolePositionSnapping, NearestWithinTheRadiusLaterWinsTies) {
    const HolePositionCandidate a{3, EntityId(1, 1), Point3(1, 0, 0)};
    const HolePositionCandidate b{15, EntityId(1, 2), Point3(-1, 0, 0)};
    const HolePositionCandidate c{3, EntityId(1, 3), Point3(0, 0.5, 0)};
    const Point3 origin(0, 0, 0);
    EXPECT_EQ(nearestHolePositionCandidate({a, b}, origin, 2.0)->source, b.source);
    EXPECT_EQ(nearestHolePositionCandidate({a, c, b}, origin, 2.0)->source, c.source);
    EXPECT_EQ(nearestHolePositionCandidate({a}, origin, 1.0)->source, a.source);
    EXPECT_FALSE(nearestHolePositionCandidate({a}, origin, 0.999).has_value());
    EXPECT_FALSE(nearestHolePositionCandidate({}, origin, 10.0).has_value());
}

TEST(HolePositionSeeds, AreSplitMixOfFeatureAndPointWords) {
    // The first two outputs of the published generator started at 0.
    EXPECT_EQ(geometry::splitMix64(0), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(geometry::splitMix64(0x9E3779B97F4A7C15ULL), 0x6e789e6aa1b965f4ULL);
    const SketchEntityId p(4, 5), q(4, 6), r(5, 5);
    const std::vector<std::uint64_t> seeds = holePositionSeeds(FeatureId(9, 3), {p, q, r});
    EXPECT_EQ(seeds[0], geometry::splitMix64(geometry::splitMix64(geometry::splitMix64(3) ^ 4) ^ 5));
    EXPECT_EQ(std::set<std::uint64_t>(seeds.begin(), seeds.end()).size(), 3u);
    // A point keeps its seed wherever it stands; only the feature's value word counts.
    EXPECT_EQ(holePositionSeeds(FeatureId(1, 3), {q, r, p})[2], seeds[0]);
    EXPECT_NE(holePositionSeeds(FeatureId(9, 4), {p})[0], seeds[0]);
}

TEST(HoleToolLineage, ProvisionalToolIdentitiesBecomeTheToolIdentity) {
    const std::uint64_t v = 31;
    const BodyId tool(7, 500);
    const topology::IdentityWords toolWords = topology::IdentityWords::of(tool);
    topology::SolidUnionResult result;
    result.faceSources = {{topology::FaceId(1, 1), {v, 2}, topology::FaceId(v, 9)},
                          {topology::FaceId(1, 2), {v, 4}, topology::FaceId(v, 9)},
                          {topology::FaceId(1, 3), {8, 1}, topology::FaceId(8, 2)}};
    result.entityProvenance = {
        {topology::FaceId(1, 1),
         {{{v, 3}, topology::EdgeId(v, 5)}, {{v, 1}, topology::FaceId(v, 6)}, {{2, 1}, topology::FaceId(2, 2)}}}};
    result.operandSources = {
        {{v, 1}, topology::VertexId(v, 1)}, {{v, 4}, topology::FaceId(v, 1)}, {{v, 3}, topology::FaceId(v, 2)}};
    renameHoleToolLineage(result, v, 3, tool);

    EXPECT_EQ(result.faceSources[0].operand, toolWords);
    EXPECT_EQ(result.faceSources[1].operand, (topology::IdentityWords{v, 4}));
    EXPECT_EQ(result.faceSources[2].operand, (topology::IdentityWords{8, 1}));
    const std::vector<topology::EntitySource> group = result.entityProvenance[0].sources;
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0].operand, (topology::IdentityWords{2, 1}));
    EXPECT_EQ(group[1].operand, toolWords);  // faces before edges
    EXPECT_EQ(group[1].entity, topology::ResultEntity(topology::FaceId(v, 6)));
    EXPECT_EQ(group[2].entity, topology::ResultEntity(topology::EdgeId(v, 5)));
    const std::vector<topology::EntitySource>& loose = result.operandSources;
    ASSERT_EQ(loose.size(), 3u);
    EXPECT_EQ(loose[0].operand, toolWords);
    EXPECT_EQ(loose[0].entity, topology::ResultEntity(topology::FaceId(v, 2)));
    EXPECT_EQ(loose[1].entity, topology::ResultEntity(topology::VertexId(v, 1)));
    EXPECT_EQ(loose[2].operand, (topology::IdentityWords{v, 4}));
}

TEST_F(HolePlacementTest, CutThroughThePlacementLeavesExactVolumeAndToolLineage) {
    const FaceId top = faceAt(plateBody, 10);
    const SketchFeature sketch = sketchOn(top, {{8, 8, 10}, {8, 22, 10}, {18, 15, 10}});
    const HolePlacement placement = resolveHolePlacement(doc.state, sketch, plateBody, doc.state.features.size());
    HoleCallout callout;
    callout.standard = HoleStandard::custom;
    callout.boreDiameter = 5.0;
    callout.depth = 10.0;
    callout.extent = HoleExtent::throughAll;
    const FeatureId hole(7, 777);
    const BodyId tool(7, 778);
    const topology::SolidUnionResult cut = cutHoles(placement, callout, doc.state.properties.tolerance, hole, tool, {});
    ASSERT_NE(cut.brep, nullptr);
    const double r = 2.5;
    const double expected = 40.0 * 30.0 * 10.0 - std::numbers::pi * 16.0 * 10.0 - 3.0 * std::numbers::pi * r * r * 10.0;
    EXPECT_NEAR(topology::testing::enclosedVolume(*cut.brep), expected, 1e-9 * expected);
    bool toolSeen = false;
    for (const topology::ResultFaceSource& source : cut.faceSources) {
        EXPECT_FALSE(source.operand.namespaceWord == hole.value() && source.operand.value >= 1 &&
                     source.operand.value <= 3);
        toolSeen = toolSeen || source.operand == topology::IdentityWords::of(tool);
    }
    EXPECT_TRUE(toolSeen);
}

// Where the face's trims cannot be prepared the exact classification is
// unavailable; a point in a bore must still not be drilled into other
// material, while points on the material stay accepted as stored Holes were.
TEST_F(HolePlacementTest, WithoutPreparedTrimsPointsClearlyOffTheOutlineAreRefused) {
    const FaceId top = faceAt(plateBody, 10);
    topology::FaceId brepTop;
    for (const BrepBodyFaceEntry& entry : doc.body(plateBody).faces)
        if (entry.documentFace == top) brepTop = entry.brepFace;
    auto& carrier = *asBodyFeature(doc.state.findFeature(plate));
    topology::BrepStorage storage = carrier.brep->storage;
    // A loop naming one edge use twice cannot be prepared. The repeated use is
    // the edge along y = 0, which no ray along u crosses, so the outline
    // itself stays sound.
    const topology::Brep& original = *carrier.brep;
    for (const topology::FaceBoundId& boundId : original.findFace(brepTop)->bounds) {
        const topology::LoopId loopId = original.findFaceBound(boundId)->loop;
        for (const topology::EdgeUseId& use : original.findLoop(loopId)->edgeUses) {
            const topology::Edge* edge = original.findEdge(original.findEdgeUse(use)->edge);
            if (original.findVertex(edge->start)->position.y() != 0.0 ||
                original.findVertex(edge->end)->position.y() != 0.0)
                continue;
            for (topology::Loop& loop : storage.loops)
                if (loop.id == loopId) loop.edgeUses.push_back(use);
        }
    }
    carrier.brep = topology::makeBrep(std::move(storage));
    ASSERT_EQ(topology::prepareNativeFaceTrims(*carrier.brep, brepTop, {5, 5}, 1e-5, {}, {}).location,
              geometry::TrimLocation::unresolved);

    const std::size_t all = doc.state.features.size();
    const struct {
        Point3 second;
        std::string expected;
    } cases[] = {
        {{20, 20, 10}, "ok"},
        {{30, 15, 10}, "hole_point_off_face: Point 2 of the placement sketch lies off the placement face."},
        {{33.5, 15, 10}, "hole_point_off_face: Point 2 of the placement sketch lies off the placement face."},
        {{40.01, 15, 10}, "hole_point_off_face: Point 2 of the placement sketch lies off the placement face."},
        {{40 + 5e-5, 15, 10}, "ok"},  // within ten tolerances of the edge
        {{34.5, 15, 10}, "ok"},
    };
    for (const auto& c : cases) {
        const SketchFeature sketch = sketchOn(top, {{5, 5, 10}, c.second});
        EXPECT_EQ(failureText([&] { (void)resolveHolePlacement(doc.state, sketch, plateBody, all); }), c.expected)
            << c.second.x();
    }
}

TEST_F(HolePlacementTest, ModelHolesListAHoleFeaturesResolvedPositions) {
    const FaceId top = faceAt(plateBody, 10);
    const FeatureId sketch = doc.addSketch(sketchOn(top, {{8, 8, 10}, {8, 22, 10}, {18, 15, 10}}));
    ExtrusionFeature hole;
    hole.header.id = doc.nextFeatureId();
    hole.header.kind = FeatureKind::hole;
    hole.header.name = "Hole";
    hole.parameters.profile = {sketch, doc.sketch(sketch).identifiers};
    hole.parameters.targets = {plateBody};
    hole.parameters.hole = HoleCallout::forStandard(HoleStandard::custom);
    ExtrusionFeature lost = hole;  // its target is gone
    lost.header.id = doc.nextFeatureId();
    lost.parameters.targets = {BodyId(7, 424242)};
    doc.state.features.emplace_back(lost);
    doc.state.features.emplace_back(hole);

    const ModelHoleList holes = modelHoles(doc.state);
    ASSERT_NE(holes, nullptr);
    ASSERT_EQ(holes->size(), 1u);
    const ModelHole& listed = holes->front();
    EXPECT_EQ(listed.feature, hole.header.id);
    EXPECT_EQ(listed.callout, *hole.parameters.hole);
    ASSERT_EQ(listed.placements.size(), 3u);
    const std::vector<const SketchPointEntity*> points = placementPoints(doc.sketch(sketch));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listed.placements[i].id, retagged<EntityIdTag>(points[i]->id));
        EXPECT_NEAR(listed.placements[i].position.z(), 10.0, 1e-12);
        EXPECT_EQ(listed.placements[i].direction, (std::array<double, 3>{0.0, 0.0, -1.0}));
    }
    EXPECT_NEAR((listed.placements[2].position - Point3(18, 15, 10)).length(), 0.0, 1e-12);

    doc.state.retainedSuppressions[hole.header.id] = {};
    EXPECT_EQ(modelHoles(doc.state), nullptr);
}

}  // namespace hole_placement_test
}  // namespace morvi::document
