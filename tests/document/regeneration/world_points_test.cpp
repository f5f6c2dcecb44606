// World points of sketch reference targets and the axes of round faces, over
// a state with a line sketch, a published box and a revolved cylinder.

#include "document/refresh/world_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/features/feature_record.h"
#include "document/regeneration/vertex_publication.h"
#include "document/sketch/snapping/sketch_snap_source.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::RegenerationState;

SketchSnapSource targetOf(std::uint8_t kind, EntityId source, double parameter) {
    SketchSnapSource target;
    target.kind = kind;
    target.source = source;
    target.parameter = parameter;
    return target;
}

TEST(WorldPoints, SketchEndsCurvesVerticesAndEdges) {
    RegenerationState s;
    // A line from (1, 2) to (5, 2) on the plane z = 3.
    const FeatureId sketch =
        s.addSketch(testing::planarSketchOn({testing::lineCurve(1, 1, 2, 5, 2)}, geometry::Point3(0, 0, 3),
                                            geometry::Vector3(0, 0, 1), geometry::Vector3(1, 0, 0)));
    const EntityId line = retagged<EntityIdTag>(testing::curveId(1));
    EXPECT_EQ(worldPoint(s.state, targetOf(1, line, 1.0)), geometry::Point3(5, 2, 3));
    EXPECT_EQ(worldPoint(s.state, targetOf(1, line, 0.0)), geometry::Point3(1, 2, 3));
    EXPECT_FALSE(worldPoint(s.state, targetOf(1, line, 0.5)));
    EXPECT_EQ(worldPoint(s.state, targetOf(2, line, 0.25)), geometry::Point3(2, 2, 3));
    EXPECT_FALSE(worldPoint(s.state, targetOf(2, line, std::nextafter(1.0, 2.0))));
    EXPECT_FALSE(worldPoint(s.state, targetOf(2, line, std::numeric_limits<double>::quiet_NaN())));
    for (std::uint8_t projected = 5; projected <= 8; ++projected)
        EXPECT_FALSE(worldPoint(s.state, targetOf(projected, line, 0.0)));
    EXPECT_FALSE(worldPoint(s.state, targetOf(13, line, 0.0)));

    // The origin's coordinate system: its origin only at 0, points along its axes.
    const EntityId origin = retagged<EntityIdTag>(s.state.features.front().id());
    EXPECT_EQ(worldPoint(s.state, targetOf(9, origin, 0.0)), geometry::Point3(0, 0, 0));
    EXPECT_FALSE(worldPoint(s.state, targetOf(9, origin, 2.0)));
    EXPECT_EQ(worldPoint(s.state, targetOf(11, origin, -5.0)), geometry::Point3(0, -5, 0));
    EXPECT_EQ(worldPoint(s.state, targetOf(12, origin, 2.5)), geometry::Point3(0, 0, 2.5));
    (void)sketch;

    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    BrepBodyRecord& body = s.state.bodies.back();
    std::uint64_t counter = 500;
    publishBodyVertices(
        s.state, body, *asBodyFeature(s.state.findFeature(box))->brep,
        [&] { return VertexId(testing::regenerationNamespace, counter++); }, nullptr, false, nullptr);
    const BrepBodyVertexEntry& vertex = body.vertices.front();
    const auto& brep = *asBodyFeature(s.state.findFeature(box))->brep;
    const EntityId vertexId = retagged<EntityIdTag>(vertex.documentVertex);
    EXPECT_EQ(worldPoint(s.state, targetOf(3, vertexId, 0.0)), brep.findVertex(vertex.brepVertex)->position);
    EXPECT_FALSE(worldPoint(s.state, targetOf(3, vertexId, 1.0)));

    const BrepBodyEdgeEntry& edge = body.edges.front();
    const topology::Edge& kernelEdge = *brep.findEdge(edge.brepEdge);
    const geometry::AnalyticCurve& curve = *brep.findCurve(kernelEdge.curve);
    const EntityId edgeId = retagged<EntityIdTag>(edge.documentEdge);
    const double upper = curve.domain().upper;
    EXPECT_EQ(worldPoint(s.state, targetOf(4, edgeId, upper)), curve.pointAt(upper));
    EXPECT_FALSE(worldPoint(s.state, targetOf(4, edgeId, std::nextafter(upper, 1e300))));
    EXPECT_FALSE(worldPoint(s.state, targetOf(4, EntityId(0, 5), 0.0)));
}

TEST(WorldPoints, AxesOfRoundFacesOnly) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    EXPECT_TRUE(bodyFaceAxes(s.state, s.bodyOf(box)).empty());
    EXPECT_FALSE(faceAxis(s.state, s.body(s.bodyOf(box)).faces.front().documentFace));

    const FeatureId revolve = s.addCylinder(10, 3);
    std::get<ExtrusionFeature>(s.state.findFeature(revolve)->value).placement =
        geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1, 0, 0, 0, 0, 1});
    const auto axes = bodyFaceAxes(s.state, s.bodyOf(revolve));
    ASSERT_EQ(axes.size(), 1u);  // the side wall; the two caps are planes
    const FaceAxis& axis = axes.front().second;
    EXPECT_NEAR(std::fabs(axis.direction.x()), 1.0, 1e-15);
    EXPECT_NEAR(axis.origin.y(), 4.0, 1e-12);
    EXPECT_NEAR(axis.origin.z(), 0.0, 1e-12);
    EXPECT_EQ(axis.body, s.bodyOf(revolve));
    const auto single = faceAxis(s.state, axes.front().first);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->origin, axis.origin);
    EXPECT_FALSE(faceAxis(s.state, FaceId(0, axes.front().first.value())));
}

}  // namespace
}  // namespace morvi::document
