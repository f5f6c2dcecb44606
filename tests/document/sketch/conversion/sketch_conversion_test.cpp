#include "document/sketch/conversion/sketch_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "document/state/document_state.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;
using geometry::Point3;

// A part state with sketches and imported bodies whose every face and edge
// has a document identity.
class ConversionState {
public:
    StateBuilder builder;
    DocumentState& state = builder.state;

    FeatureId addSketch(const geometry::AxisPlacement3& frame, std::vector<SketchEntity> entities,
                        SketchKind kind = SketchKind::planar) {
        SketchFeature sketch;
        sketch.header.id = FeatureId(documentNamespace, next());
        sketch.header.kind = FeatureKind::sketch;
        sketch.header.parameterSchema = 26;
        sketch.sketchKind = kind;
        sketch.frame = frame;
        for (SketchEntity& entity : entities) {
            const SketchEntityId id(documentNamespace, next());
            std::visit([&](auto& alternative) { alternative.id = id; }, entity);
            sketch.entities.push_back(entity);
        }
        state.features.emplace_back(sketch);
        return sketch.header.id;
    }

    struct Imported {
        FeatureId feature;
        BodyId body;
        std::map<topology::EdgeId, EdgeId> edges;
        std::map<topology::FaceId, FaceId> faces;
    };

    Imported addImported(std::shared_ptr<const topology::Brep> brep, const geometry::Transform3& featurePlacement,
                         const geometry::Transform3& bodyPlacement, FeatureKind kind = FeatureKind::importedBrep) {
        Imported imported;
        imported.feature = FeatureId(documentNamespace, next());
        imported.body = BodyId(documentNamespace, next());
        BrepBodyRecord body;
        body.id = imported.body;
        body.producer = imported.feature;
        body.brepBody = brep->storage.bodies.front().id;
        body.placement = bodyPlacement;
        body.rootBody = body.id;
        for (const topology::Edge& edge : brep->storage.edges) {
            const EdgeId id(documentNamespace, next());
            imported.edges[edge.id] = id;
            body.edges.push_back({id, body.id, edge.id});
        }
        for (const topology::Face& face : brep->storage.faces) {
            const FaceId id(documentNamespace, next());
            imported.faces[face.id] = id;
            body.faces.push_back({id, body.id, face.id, FaceKey{id, body.id}});
        }
        state.bodies.push_back(body);
        if (kind == FeatureKind::importedBrep) {
            ImportedBrepFeature feature;
            feature.header.id = imported.feature;
            feature.header.kind = kind;
            feature.sourceName = "fixture";
            feature.bodies = {body.id};
            feature.brep = std::move(brep);
            feature.placement = featurePlacement;
            state.features.emplace_back(std::move(feature));
        } else {
            SketchFeature notABody;
            notABody.header.id = imported.feature;
            notABody.header.kind = kind;
            state.features.emplace_back(std::move(notABody));
        }
        return imported;
    }

    const SketchFeature& sketch(const FeatureId& id) { return builder.sketch(id); }

private:
    std::uint64_t next() { return next_++; }
    std::uint64_t next_ = 5000;
};

const geometry::AxisPlacement3 worldXY = placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

SketchGeometryOperation convertEdges(std::vector<EdgeId> edges) {
    SketchGeometryOperation operation;
    operation.kind = SketchGeometryOperationKind::convert;
    operation.documentEdges = std::move(edges);
    return operation;
}

TEST(SketchConversion, ExactlyOneSourceKindBeforeAnythingIsLookedUp) {
    ConversionState fixture;
    const FeatureId target = fixture.addSketch(worldXY, {});
    const SketchFeature& sketch = fixture.sketch(target);
    const FeatureId nowhere(99, 99);
    const EdgeId noEdge(99, 98);

    SketchGeometryOperation both = convertEdges({noEdge});
    both.sourceSketch = nowhere;
    SketchGeometryOperation neither = convertEdges({});
    SketchGeometryOperation contextAndSketch = convertEdges({});
    contextAndSketch.entities = {SketchPointEntity{{}, {0, 0}, false}};
    contextAndSketch.sourceSketch = nowhere;
    for (const SketchGeometryOperation* operation : {&both, &neither, &contextAndSketch})
        EXPECT_EQ(failureText([&] { (void)convertToSketchGeometry(fixture.state, sketch, *operation, tolerance); }),
                  "conversion_requires_one_source_kind");

    // The sketch itself as source is refused even with nothing picked.
    SketchGeometryOperation self = convertEdges({});
    self.sourceSketch = target;
    EXPECT_EQ(failureText([&] { (void)convertToSketchGeometry(fixture.state, sketch, self, tolerance); }),
              "self_source_conversion");
    SketchGeometryOperation empty = convertEdges({});
    empty.sourceSketch = nowhere;
    EXPECT_EQ(failureText([&] { (void)convertToSketchGeometry(fixture.state, sketch, empty, tolerance); }),
              "empty_geometry_selection");
    empty.targets = {SketchEntityId(99, 1)};
    EXPECT_EQ(failureText([&] { (void)convertToSketchGeometry(fixture.state, sketch, empty, tolerance); }),
              "conversion_source_not_found");
}

TEST(SketchConversion, ContextEntitiesComeBackInOrderWithTheRoleAndValidated) {
    ConversionState fixture;
    const SketchFeature& sketch = fixture.sketch(fixture.addSketch(worldXY, {}));
    SketchGeometryOperation operation = convertEdges({});
    const SketchLineEntity line{SketchEntityId(7, 7), {0, 0}, {1, 0}, false};
    operation.entities = {line, line, SketchPointEntity{SketchEntityId(7, 8), {2, 2}, true}};
    operation.construction = true;
    const std::vector<SketchEntity> copies = convertToSketchGeometry(fixture.state, sketch, operation, tolerance);
    ASSERT_EQ(copies.size(), 3u);  // no duplicate removal for context entities
    for (const SketchEntity& copy : copies) {
        EXPECT_FALSE(sketchEntityId(copy).isValid());
        EXPECT_TRUE(isConstruction(copy));
    }
    operation.entities.push_back(SketchLineEntity{{}, {0, 0}, {1e-9, 0}, false});
    EXPECT_EQ(failureText([&] { (void)convertToSketchGeometry(fixture.state, sketch, operation, tolerance); }),
              "invalid_sketch_geometry: a line would be shorter than the modelling tolerance");
}

TEST(SketchConversion, BoxEdgesSeenFromAboveKeepOneCopyOfEachShape) {
    ConversionState fixture;
    const FeatureId target = fixture.addSketch(worldXY, {});
    // The body record's placement applies first, then the feature's: the box
    // [0, 2] x [0, 3] x [0, 4] ends up at [5, 7] x [1, 4] x [0, 4].
    const auto box = topology::testing::makeBox(7, 2.0, 3.0, 4.0);
    const auto imported =
        fixture.addImported(box.brep, geometry::Transform3::fromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 0, 0}),
                            geometry::Transform3::fromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}));
    std::vector<EdgeId> edges;
    for (const auto& [brepEdge, documentEdge] : imported.edges) edges.push_back(documentEdge);
    bool inexact = false;
    const std::vector<SketchEntity> copies =
        convertToSketchGeometry(fixture.state, fixture.sketch(target), convertEdges(edges), tolerance, &inexact);
    EXPECT_TRUE(inexact);
    int lines = 0;
    int points = 0;
    for (const SketchEntity& copy : copies) {
        if (const auto* line = std::get_if<SketchLineEntity>(&copy)) {
            ++lines;
            for (const ParameterPoint2& end : {line->start, line->end}) {
                EXPECT_TRUE(end.u == 5 || end.u == 7) << end.u;
                EXPECT_TRUE(end.v == 1 || end.v == 4) << end.v;
            }
        } else {
            const ParameterPoint2 corner = std::get<SketchPointEntity>(copy).position;
            EXPECT_TRUE(corner.u == 5 || corner.u == 7);
            ++points;
        }
    }
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(points, 4);

    // The same edge twice fails at its second occurrence.
    EXPECT_EQ(failureText([&] {
                  (void)convertToSketchGeometry(fixture.state, fixture.sketch(target),
                                                convertEdges({edges[0], edges[1], edges[0]}), tolerance);
              }),
              "duplicate_conversion_source");
}

TEST(SketchConversion, FacesGiveTheirEdgesBoundByBoundSeamsOnce) {
    ConversionState fixture;
    const auto cylinder = topology::testing::makeClosedCylinder(9, 2.0, 5.0);
    const auto imported =
        fixture.addImported(cylinder.brep, geometry::Transform3::identity(), geometry::Transform3::identity());
    const std::vector<EdgeId> band = resolveConversionSource(fixture.state, imported.faces.at(cylinder.band));
    EXPECT_EQ(band.size(), 5u);
    EXPECT_EQ(std::count(band.begin(), band.end(), imported.edges.at(cylinder.seam)), 1);
    // In the order the face's loop uses them.
    const topology::Face* face = cylinder.brep->findFace(cylinder.band);
    const topology::Loop* loop = cylinder.brep->findLoop(cylinder.brep->findFaceBound(face->bounds[0])->loop);
    EXPECT_EQ(band.front(), imported.edges.at(cylinder.brep->findEdgeUse(loop->edgeUses[0])->edge));

    // Converted into a sketch on the cap, the band's edges give the rim once
    // as two half arcs and the seam as a point.
    const FeatureId target = fixture.addSketch(placement({0, 0, 5}, {0, 0, 1}, {1, 0, 0}), {});
    const std::vector<SketchEntity> copies =
        convertToSketchGeometry(fixture.state, fixture.sketch(target), convertEdges(band), tolerance);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(),
                            [](const SketchEntity& e) { return std::holds_alternative<SketchArcEntity>(e); }),
              2);

    EXPECT_EQ(failureText([&] { (void)resolveConversionSource(fixture.state, FaceId(1, 1)); }),
              "conversion_source_not_found");
}

TEST(SketchConversion, EdgesOfBodiesWithoutABodyFeatureAreNotFound) {
    ConversionState fixture;
    const auto box = topology::testing::makeBox(7);
    const auto orphan = fixture.addImported(box.brep, geometry::Transform3::identity(),
                                            geometry::Transform3::identity(), FeatureKind::sketch);
    EXPECT_EQ(failureText([&] {
                  (void)findConversionEdge(fixture.state, orphan.edges.begin()->second,
                                           geometry::Transform3::identity());
              }),
              "conversion_source_not_found");
}

TEST(SketchConversion, OtherSketchesEntitiesKeepOrTakeTheirRole) {
    ConversionState fixture;
    const FeatureId target = fixture.addSketch(worldXY, {});
    const FeatureId coplanar =
        fixture.addSketch(placement({3, 0, 0}, {0, 0, 1}, {0, 1, 0}),
                          {SketchLineEntity{{}, {0, 0}, {2, 0}, true}, SketchArcEntity{{}, {0, 0}, 1, 0, 1, false}});
    const SketchFeature& source = fixture.sketch(coplanar);
    SketchGeometryOperation operation = convertEdges({});
    operation.sourceSketch = coplanar;
    operation.targets = {sketchEntityId(source.entities[0]), sketchEntityId(source.entities[1])};
    bool inexact = false;
    const auto kept = convertToSketchGeometry(fixture.state, fixture.sketch(target), operation, tolerance, &inexact);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(inexact);
    EXPECT_TRUE(isConstruction(kept[0]));
    // The source frame's x runs along model y: (2, 0) lands at (3, 2).
    expectNear(std::get<SketchLineEntity>(kept[0]).end, 3, 2);
    operation.construction = false;
    EXPECT_FALSE(
        isConstruction(convertToSketchGeometry(fixture.state, fixture.sketch(target), operation, tolerance)[0]));

    // From a parallel plane the copies are rebuilt, keep their role and
    // report that they are not exact.
    const FeatureId parallel =
        fixture.addSketch(placement({0, 0, 8}, {0, 0, 1}, {1, 0, 0}), {SketchArcEntity{{}, {0, 0}, 1, 0, 1, true}});
    operation.sourceSketch = parallel;
    operation.targets = {sketchEntityId(fixture.sketch(parallel).entities[0])};
    operation.construction.reset();
    const auto rebuilt = convertToSketchGeometry(fixture.state, fixture.sketch(target), operation, tolerance, &inexact);
    EXPECT_TRUE(inexact);
    EXPECT_TRUE(isConstruction(rebuilt.at(0)));
    EXPECT_NEAR(std::get<SketchArcEntity>(rebuilt[0]).sweep, 1.0, 1e-12);
}

TEST(SketchConversion, DuplicatesAreJudgedKindByKind) {
    const auto reversedLine = [](SketchLineEntity line) { return SketchLineEntity{{}, line.end, line.start, false}; };
    const SketchLineEntity line{{}, {0, 0}, {3, 1}, false};
    const SketchArcEntity arc{{}, {0, 0}, 2, 0.5, 1.0, false};
    const SketchArcEntity reversedArc{{}, {0, 0}, 2, 1.5, -1.0, false};
    const SketchArcEntity otherSide{{}, {0, 0}, 2, 1.5, 5.28, false};
    const SketchEllipseEntity whole{{}, {0, 0}, {1, 0}, 3, 1, false, 0, 2 * pi};
    const SketchEllipseEntity turned{{}, {0, 0}, {0, 1}, 3, 1, false, 0, 2 * pi};
    const SketchEllipseEntity part{{}, {0, 0}, {1, 0}, 3, 1, false, 0, 1};
    const SketchEllipseEntity partBack{{}, {0, 0}, {1, 0}, 3, 1, false, 1, 0};
    SketchSplineEntity spline{
        {}, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3, clampedUniformKnots(4, 3), false, false, 0.2, 0.7, false};
    SketchSplineEntity reversedSpline = spline;
    reversedSpline.controls = {{4, 0}, {3, 2}, {1, 2}, {0, 0}};
    reversedSpline.startParameter = 0.3;
    reversedSpline.endParameter = 0.8;
    const struct Case {
        const char* name;
        SketchEntity kept;
        SketchEntity candidate;
        bool same;
    } cases[] = {
        {"line reversed", line, reversedLine(line), true},
        {"line moved", line, SketchLineEntity{{}, {0, 0}, {3, 1.1}, false}, false},
        {"arc run backwards", arc, reversedArc, true},
        {"arc on the other side", arc, otherSide, false},
        {"whole ellipses", whole, SketchEllipseEntity{{}, {0, 0}, {1, 0}, 3, 1, false, 1, 1 + 2 * pi}, true},
        {"ellipse turned", whole, turned, false},
        {"whole and part ellipse", whole, part, false},
        {"ellipse arc reversed", part, partBack, true},
        {"spline reversed", spline, reversedSpline, true},
        {"spline range differs", spline,
         [&] {
             SketchSplineEntity s = spline;
             s.endParameter = 0.71;
             return s;
         }(),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameSketchEntity(c.candidate, c.kept, tolerance), c.same) << c.name;
}

}  // namespace
}  // namespace morvi::document
