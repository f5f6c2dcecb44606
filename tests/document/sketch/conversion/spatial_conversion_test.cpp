#include "document/sketch/conversion/spatial_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/conversion/sketch_conversion.h"
#include "document/state/document_state.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::AxisPlacement3;
using geometry::Point3;

// A state whose single imported feature holds one free-standing edge per
// curve given, so that each curve converts through the document's lookup.
class EdgeState {
public:
    StateBuilder builder;
    DocumentState& state = builder.state;
    std::vector<EdgeId> edges;

    explicit EdgeState(const std::vector<geometry::AnalyticCurve>& curves) {
        auto brep = std::make_shared<topology::Brep>();
        BrepBodyRecord body;
        body.id = BodyId(documentNamespace, 7000);
        body.producer = FeatureId(documentNamespace, 7001);
        std::uint64_t next = 1;
        for (const geometry::AnalyticCurve& curve : curves) {
            brep->storage.curves.push_back(curve);
            topology::Edge edge;
            edge.id = topology::EdgeId(8, next);
            edge.curve = curve.id();
            brep->storage.edges.push_back(edge);
            edges.push_back(EdgeId(documentNamespace, 7100 + next));
            body.edges.push_back({edges.back(), body.id, edge.id});
            ++next;
        }
        brep->rebuildIndexes();
        ImportedBrepFeature feature;
        feature.header.id = body.producer;
        feature.header.kind = FeatureKind::importedBrep;
        feature.sourceName = "fixture";
        feature.brep = brep;
        state.features.emplace_back(std::move(feature));
        state.bodies.push_back(body);
    }

    FeatureId addSketch(const AxisPlacement3& frame, SketchKind kind, std::vector<SpatialEntityCurve> curves = {}) {
        SketchFeature sketch;
        sketch.header.id = FeatureId(documentNamespace, nextId_++);
        sketch.header.kind = FeatureKind::sketch;
        sketch.header.parameterSchema = 26;
        sketch.sketchKind = kind;
        sketch.frame = frame;
        for (SpatialEntityCurve& curve : curves) {
            const SketchEntityId id(documentNamespace, nextId_++);
            std::visit([&](auto& alternative) { alternative.id = id; }, curve.entity);
            sketch.entities.push_back(curve.entity);
            if (kind == SketchKind::spatial) sketch.storeSpatialPlacement(id, curve);
        }
        state.features.emplace_back(sketch);
        return sketch.header.id;
    }

    std::vector<SpatialEntityCurve> convert(const SketchGeometryOperation& operation, const FeatureId& target) {
        return convertToSpatialSketchGeometry(state, builder.sketch(target), operation, tolerance);
    }

private:
    std::uint64_t nextId_ = 7500;
};

SketchGeometryOperation edgesOperation(std::vector<EdgeId> edges) {
    SketchGeometryOperation operation;
    operation.kind = SketchGeometryOperationKind::convert;
    operation.documentEdges = std::move(edges);
    return operation;
}

// The 3-D sketch stands in a general frame; model points are compared in it.
const AxisPlacement3 spatialFrame = placement({3, -1, 2}, {0.2, 0.4, 1}, {1, 0, 0});
const geometry::Transform3 toSpatialSketch = spatialFrame.toTransform().inverse();

// The placed copy walks with the edge, sample for sample (against it for a
// spline trimmed backwards, which keeps its basis's direction).
void expectWalksWithEdge(const SpatialEntityCurve& copy, const geometry::AnalyticCurve& curve, bool against = false) {
    const SketchParameterRange range = sketchEntityDomain(copy.entity);
    const geometry::ParameterDomain domain = curve.domain();
    for (int k = 0; k <= 16; ++k) {
        SCOPED_TRACE(k);
        const double f = k / 16.0;
        expectNear(copy.pointAt(range.start + (against ? 1.0 - f : f) * (range.end - range.start)),
                   toSpatialSketch.applyToPoint(curve.pointAt(domain.lower + f * domain.width())));
    }
}

TEST(SpatialConversion, EdgesAreCopiedWhereTheyLie) {
    const AxisPlacement3 tilted = tiltedAboutX(pi / 3.0, {1, 2, 3});
    const std::vector<Point3> twisted{{0, 0, 0}, {1, 2, 1}, {3, 2, -1}, {5, 0, 0.5}, {7, 1, 0}};
    const std::vector<geometry::AnalyticCurve> curves{
        lineCurve({1, 1, 1}, {4, 5, 6}, 1),
        circle(tilted, 2.5, 0.0, 2.0 * pi, 2),
        circle(tilted, 2.5, 0.3, 2.0, 3),
        ellipseCurve(placement({0, 1, 0}, {1, 1, 0}, {0, 0, 1}), 2.0, 5.0, 0.5, 3.0, 4),
        ellipseCurve(placement({0, 1, 0}, {1, 1, 0}, {0, 0, 1}), 5.0, 2.0, -0.5, 1.0, 5),
        geometry::AnalyticCurve(clampedSpline(twisted, 2.0, 6)),
        geometry::TrimmedCurve(curveId(7), clampedSpline(twisted, 2.0, 8), {0.5, 1.5}, true),
        geometry::TrimmedCurve(curveId(9), clampedSpline(twisted, 2.0, 10), {0.5, 1.5}, false),
    };
    EdgeState fixture(curves);
    const FeatureId target = fixture.addSketch(spatialFrame, SketchKind::spatial);
    const auto copies = fixture.convert(edgesOperation(fixture.edges), target);
    ASSERT_EQ(copies.size(), curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(sketchEntityId(copies[i].entity).isValid());
        expectWalksWithEdge(copies[i], curves[i], i == 7);
    }

    // The line is a spatial line with its exact ends.
    EXPECT_EQ(copies[0].lineEnds.size(), 2u);
    // The full circle keeps its radius about the origin of its own plane,
    // which is the circle's placement seen from the sketch.
    const auto& full = std::get<SketchCircleEntity>(copies[1].entity);
    EXPECT_NEAR(full.radius, 2.5, 1e-12);
    EXPECT_EQ(full.centre, geometry::ParameterPoint2(0, 0));
    expectNear(copies[1].frame.origin(), toSpatialSketch.applyToPoint(tilted.origin()));
    EXPECT_NEAR(geometry::dot(copies[1].frame.axis().vector(), toSpatialSketch.applyToVector(tilted.axis().vector())),
                1.0, 1e-12);
    // The ellipse whose y semi-axis is longer runs along its own y.
    EXPECT_EQ(std::get<SketchEllipseEntity>(copies[3].entity).majorDirection.v, 1.0);
    EXPECT_EQ(std::get<SketchEllipseEntity>(copies[4].entity).majorDirection.u, 1.0);
    // The twisted spline keeps its offsets from its least-squares plane.
    ASSERT_EQ(copies[5].normalControls.size(), 5u);
    EXPECT_GT(std::fabs(copies[5].normalControls[1]), 0.1);
}

TEST(SpatialConversion, PlanarSplinesGetTheirOwnPlane) {
    const AxisPlacement3 wall = placement({0, 0, 0}, {1, 1, 0}, {0, 0, 1});
    const geometry::Transform3 toModel = wall.toTransform();
    std::vector<Point3> controls;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 2.0}, {3.0, 2.5}, {4.0, -1.0}})
        controls.push_back(toModel.applyToPoint({u, v, 0}));
    EdgeState fixture({geometry::AnalyticCurve(clampedSpline(controls))});
    const auto copy =
        fixture.convert(edgesOperation(fixture.edges), fixture.addSketch(spatialFrame, SketchKind::spatial));
    for (const double h : copy.at(0).normalControls) EXPECT_NEAR(h, 0.0, 1e-12);
    EXPECT_NEAR(
        std::fabs(geometry::dot(copy[0].frame.axis().vector(), toSpatialSketch.applyToVector(wall.axis().vector()))),
        1.0, 1e-12);
}

TEST(SpatialConversion, OtherSketchesEntitiesKeepTheirShapeInTheirPlacement) {
    EdgeState fixture({});
    const AxisPlacement3 planarFrame = placement({0, 0, 5}, {0, 1, 1}, {1, 0, 0});
    const FeatureId planar = fixture.addSketch(
        planarFrame, SketchKind::planar,
        {{SketchArcEntity{{}, {1, 2}, 3, 0.1, 1.2, false}, placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), {}, {}}});
    const AxisPlacement3 otherFrame = placement({-4, 2, 0}, {1, 0, 0}, {0, 1, 0});
    const auto line = constructSpatialPrimitive(SketchPrimitiveKind::line, {{1, 2, 3}, {4, -2, 0}},
                                                placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 0, false, 1e-9);
    const FeatureId spatial = fixture.addSketch(otherFrame, SketchKind::spatial, line);
    const FeatureId target = fixture.addSketch(spatialFrame, SketchKind::spatial);

    SketchGeometryOperation operation;
    operation.kind = SketchGeometryOperationKind::convert;
    operation.sourceSketch = planar;
    operation.targets = {sketchEntityId(fixture.builder.sketch(planar).entities[0])};
    const auto arc = fixture.convert(operation, target);
    EXPECT_EQ(std::get<SketchArcEntity>(arc.at(0).entity).centre, geometry::ParameterPoint2(1, 2));
    expectNear(arc[0].frame.origin(), toSpatialSketch.applyToPoint(planarFrame.origin()));
    // Where it was: its start in the model is where the planar sketch had it.
    const Point3 start = planarFrame.toTransform().applyToPoint({1 + 3 * std::cos(0.1), 2 + 3 * std::sin(0.1), 0});
    expectNear(arc[0].pointAt(0.1), toSpatialSketch.applyToPoint(start));

    operation.sourceSketch = spatial;
    operation.targets = {sketchEntityId(fixture.builder.sketch(spatial).entities[0])};
    const auto moved = fixture.convert(operation, target);
    ASSERT_EQ(moved.at(0).lineEnds.size(), 2u);
    SpatialEntityCurve fromFrame = moved[0];
    fromFrame.lineEnds.clear();
    for (const double t : {0.0, 1.0}) expectNear(fromFrame.pointAt(t), moved[0].pointAt(t));
    expectNear(moved[0].lineEnds[1], toSpatialSketch.applyToPoint(otherFrame.toTransform().applyToPoint({4, -2, 0})));
}

TEST(SpatialConversion, RefusalsAndRoles) {
    const geometry::BSplineCurve closed(curveId(), 3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {0, 0, 0}}, {0.0, 1.0}, {4, 4},
                                        true, false);
    EdgeState fixture({geometry::AnalyticCurve(closed), lineCurve({0, 0, 0}, {1, 0, 0}, 2)});
    const FeatureId target = fixture.addSketch(spatialFrame, SketchKind::spatial);
    EXPECT_EQ(failureText([&] { (void)fixture.convert(edgesOperation({fixture.edges[0]}), target); }),
              "unsupported_conversion_curve");

    SketchGeometryOperation context = edgesOperation({fixture.edges[1]});
    context.entities = {SketchPointEntity{{}, {0, 0}, false}};
    EXPECT_EQ(failureText([&] { (void)fixture.convert(context, target); }), "context_conversion_requires_2d_sketch");
    EXPECT_EQ(failureText([&] { (void)fixture.convert(edgesOperation({}), target); }),
              "conversion_requires_one_source_kind");

    SketchGeometryOperation construction = edgesOperation({fixture.edges[1]});
    construction.construction = true;
    EXPECT_TRUE(std::get<SketchLineEntity>(fixture.convert(construction, target).at(0).entity).construction);
}

}  // namespace
}  // namespace morvi::document
