#include "application/measurement/context_snap_candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "document/measurement/context_bodies.h"
#include "document/sketch/sketch_feature.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::measurement {
namespace {

using application::SketchSnapCandidate;

// A cylinder of radius 5 from z = 0 to 10 as the only context body, its
// document identities those of its B-rep, moved up by `lift`.
ContextBodies cylinderContext(double lift) {
    const topology::testing::PlanarSolid solid = topology::testing::makeCylinderSolid(41, 5.0, 10.0);
    ContextBody body;
    body.body.id = document::BodyId(3, 1);
    body.body.brepBody = solid.body;
    for (const topology::Edge& edge : solid.brep->storage.edges) body.body.edges.push_back({edge.id, body.body.id, edge.id});
    for (const topology::Vertex& vertex : solid.brep->storage.vertices)
        body.body.vertices.push_back({vertex.id, body.body.id, vertex.id});
    body.feature.brep = solid.brep;
    body.feature.placement = geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, lift, 0, 0, 0, 1});
    ContextBodies context;
    context.bodies = std::make_shared<const std::vector<ContextBody>>(std::vector<ContextBody>{body});
    display::DisplayMesh mesh =
        display::tessellateBody(*solid.brep, *solid.brep->findBody(solid.body), {0.05, 0.0872}, {});
    mesh.body = body.body.id;
    for (display::DisplayEdgeSegment& s : mesh.edgeSegments) {
        s.start = body.feature.placement.applyToPoint(s.start);
        s.end = body.feature.placement.applyToPoint(s.end);
    }
    context.meshes.push_back(std::move(mesh));
    return context;
}

document::SketchFeature sketchOn(const geometry::Point3& origin, const geometry::Vector3& normal) {
    document::SketchFeature sketch;
    sketch.frame = geometry::AxisPlacement3(origin, geometry::Direction3(normal), geometry::Direction3(geometry::Vector3(1, 0, 0)));
    return sketch;
}

std::vector<SketchSnapCandidate> ofKind(const std::vector<SketchSnapCandidate>& all, std::uint32_t kind) {
    std::vector<SketchSnapCandidate> some;
    for (const SketchSnapCandidate& c : all)
        if (c.kind == kind) some.push_back(c);
    return some;
}

TEST(ContextSnapCandidates, CirclesOnThePlaneOfferTheirCentres) {
    const ContextBodies context = cylinderContext(2.0);
    // The cylinder's top circle, two half-circle edges, lies in the sketch
    // plane z = 12: each edge offers the centre.
    const std::vector<SketchSnapCandidate> onTop = contextSnapCandidates(sketchOn({0, 0, 12}, {0, 0, 1}), context,
                                                                         1e-6, false);
    const std::vector<SketchSnapCandidate> centres = ofKind(onTop, application::contextCentreSnap);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_NE(centres[0].entity, centres[1].entity);
    for (const SketchSnapCandidate& centre : centres) {
        EXPECT_TRUE(centre.onPlane);
        EXPECT_NEAR(centre.u, 0.0, 1e-12);
        EXPECT_NEAR(centre.v, 0.0, 1e-12);
        EXPECT_EQ(centre.position, geometry::Point3(0, 0, 12));
    }
    // Curves carry their exact curve and the body's placement, vertices
    // become context vertices with their identities.
    const std::vector<SketchSnapCandidate> curves = ofKind(onTop, application::contextCurveSnap);
    ASSERT_FALSE(curves.empty());
    for (const SketchSnapCandidate& c : curves) {
        ASSERT_TRUE(c.curve);
        EXPECT_EQ(c.placement->applyToPoint({0, 0, 0}), geometry::Point3(0, 0, 2));
    }
    EXPECT_FALSE(ofKind(onTop, application::contextVertexSnap).empty());
    EXPECT_TRUE(ofKind(onTop, application::documentVertexSnap).empty());

    // With the bottom centre asked for too, it comes off the plane.
    const auto all = ofKind(contextSnapCandidates(sketchOn({0, 0, 12}, {0, 0, 1}), context, 1e-6, true),
                            application::contextCentreSnap);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& c) { return c.onPlane; }), 2);
    // A sketch tilted past the cosine limit sees no centre on its plane.
    const geometry::Vector3 tilted(std::sin(1e-4), 0, std::cos(1e-4));
    EXPECT_TRUE(ofKind(contextSnapCandidates(sketchOn({0, 0, 12}, tilted), context, 1e-6, false),
                       application::contextCentreSnap)
                    .empty());
    EXPECT_EQ(ofKind(contextSnapCandidates(sketchOn({0, 0, 12}, tilted), context, 1e-6, true),
                     application::contextCentreSnap)
                  .size(),
              4u);
    EXPECT_TRUE(contextSnapCandidates(sketchOn({0, 0, 12}, {0, 0, 1}), ContextBodies{}, 1e-6, true).empty());
}

}  // namespace
}  // namespace morvi::measurement
