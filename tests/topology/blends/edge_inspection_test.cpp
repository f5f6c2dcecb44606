// Edge eligibility through the evaluation entry and the panel's check, on
// small solids that each show one case.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "topology/blends/blend_failure.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/edge_support.h"
#include "topology/blends/evaluate_edge_blend.h"
#include "topology/blends/single_body_brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

constexpr const char* kNotOnBody = "The edge is not on the target body.";

EdgeBlendRequest filletRequest(std::vector<EdgeId> edges, std::uint32_t version, double size = 1.0) {
    EdgeBlendRequest request;
    request.kind = EdgeBlendKind::Fillet;
    request.size = size;
    request.edges = std::move(edges);
    setEdgeBlendVersionSwitches(request, version);
    return request;
}

EdgeBlendResult blendOne(const BlendSolid& solid, const EdgeId& edge, std::uint32_t version) {
    return evaluateEdgeBlend(blendOperandOf(solid), filletRequest({edge}, version), 5, BrepValidationPolicy{}, {});
}

BlendSolid boxSolid() {
    const BoxFixture box = makeBox(21, 10.0, 10.0, 10.0);
    return {box.brep, box.body};
}

BlendSolid turnedCylinder(bool splineFaces = false) {
    return makeTurnedSolid({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, 360, splineFaces);
}

// The closed rim at the top of a turned cylinder.
EdgeId topRim(const Brep& brep) {
    for (const Edge& edge : brep.storage.edges)
        if (edge.start == edge.end && std::abs(brep.findVertex(edge.start)->position.z() - 10) < 1e-9)
            return edge.id;
    throw std::runtime_error("no top rim");
}

EdgeId seamOf(const Brep& brep) {
    for (const Edge& edge : brep.storage.edges) {
        const Point3 a = brep.findVertex(edge.start)->position;
        const Point3 b = brep.findVertex(edge.end)->position;
        if (edge.start != edge.end && std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 &&
            std::hypot(a.x(), a.y()) > 1)
            return edge.id;
    }
    throw std::runtime_error("no seam");
}

BlendSolid splineSidedPrism() {
    Profile profile{lineCurve({0, 0}, {10, 0}), lineCurve({10, 0}, {10, 10}),
                    splineCurve(2, {{10, 10}, {5, 14}, {0, 10}}, {0.0, 1.0}, {3, 3}), lineCurve({0, 10}, {0, 0})};
    const PlanarSolid prism = makeCurvedPrism(71, profile, 0.0, 6.0);
    return {prism.brep, prism.body};
}

struct InspectionRow {
    const char* name;
    std::function<BlendSolid()> solid;
    std::function<EdgeId(const Brep&)> edge;
    std::uint32_t version;
    bool eligible;
    bool convex;
    std::string message;  // refusals
    std::string support;  // accepted edges
};

TEST(EdgeInspection, EveryRowAgreesBetweenThePanelAndTheEvaluation) {
    const std::vector<InspectionRow> rows{
        {"box edge", boxSolid, [](const Brep& b) { return edgeBetween(b, {0, 0, 10}, {10, 0, 10}); }, 15, true, true,
         "", "plane / plane"},
        {"inner edge of an L", [] { return makeLBlock(); },
         [](const Brep& b) { return edgeBetween(b, {5, 5, 0}, {5, 5, 8}); }, 15, true, false, "", "plane / plane"},
        {"cylinder rim", [] { return turnedCylinder(); }, topRim, 15, true, true, "", ""},
        {"cylinder seam", [] { return turnedCylinder(); }, seamOf, 15, false, false,
         "The edge is a seam or is not shared by exactly two faces.", ""},
        {"tangent faces", [] { return makeRoundedPolygonPrism(4, 10, 2, 5); },
         [](const Brep& b) {
             // Where the flat side from corner 0 meets the rounded corner.
             for (const Edge& edge : b.storage.edges) {
                 const Point3 s = b.findVertex(edge.start)->position;
                 const Point3 e = b.findVertex(edge.end)->position;
                 if (std::abs(s.x() - e.x()) < 1e-9 && std::abs(s.y() - e.y()) < 1e-9) return edge.id;
             }
             return EdgeId{};
         },
         15, false, false, "The faces meet tangentially; the edge is already smooth.", ""},
        {"closed edge without a closed form", [] { return turnedCylinder(true); }, topRim, 15, false, false,
         "Closed edges need a closed-form blend; this one has none.", ""},
        {"rim on a spline face, fitted blends off", [] { return turnedCylinder(true); }, topRim, 1, false, false,
         "The edge lies on a spline surface face; only plane, cylinder and cone faces are supported.", ""},
        {"edge on a spline face, spline fitting off", splineSidedPrism,
         [](const Brep& b) { return edgeThrough(b, {5, 12, 6}); }, 3, false, false,
         "The edge lies on a spline surface face, which freeform blends do not support.", ""},
        {"edge on a spline face, fitted", splineSidedPrism, [](const Brep& b) { return edgeThrough(b, {5, 12, 6}); },
         4, true, true, "", ""},
    };
    for (const InspectionRow& row : rows) {
        SCOPED_TRACE(row.name);
        const BlendSolid solid = row.solid();
        const EdgeId edge = row.edge(*solid.brep);
        ASSERT_TRUE(edge.isValid());
        const EdgeBlendRequest request = filletRequest({edge}, row.version);
        const EdgeFinishEdgeCheck check = reportEdgeFinishEdge(*solid.brep, edge, geometry::GeometryTolerance{},
                                                               request.gateV2, request.gateV3, request.gateV4);
        EXPECT_EQ(check.eligible, row.eligible) << check.message;
        const EdgeBlendResult result = blendOne(solid, edge, row.version);
        if (!row.eligible) {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.brep, nullptr);
            EXPECT_EQ(check.code, "edge_finish_unsupported_edge");
            EXPECT_EQ(check.message, row.message);
            EXPECT_EQ(result.failure->code, check.code);
            EXPECT_EQ(result.failure->message, check.message);
            EXPECT_EQ(result.failure->edge, edge);
            continue;
        }
        EXPECT_EQ(check.convex, row.convex);
        if (!row.support.empty()) {
            EXPECT_EQ(check.support, row.support);
        }
        // An eligible edge passes the inspection: it is blended into a valid
        // body or stopped by a later stage.
        if (!result.failure) {
            ASSERT_NE(result.brep, nullptr);
            EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
            continue;
        }
        EXPECT_NE(result.failure->message, check.message);
        EXPECT_TRUE(result.failure->code != "edge_finish_unsupported_edge" ||
                    result.failure->message.find("freeform") != std::string::npos)
            << result.failure->message;
    }
}

TEST(EdgeInspection, FormsAndSupportTextsFollowTheFaces) {
    const BlendSolid cylinder = turnedCylinder();
    const BodyTopology topology = buildBodyTopology(*cylinder.brep, cylinder.body);
    const EdgeSupport rim = inspectBlendEdge(topology, topRim(*cylinder.brep), {}, true, true, true);
    EXPECT_EQ(rim.form, BlendForm::Circular);
    ASSERT_TRUE(rim.circle);
    EXPECT_NEAR(std::abs(rim.circle->axis().z()), 1.0, 1e-15);
    EXPECT_TRUE(rim.closed);
    EXPECT_TRUE(rim.support == "plane / cylinder" || rim.support == "cylinder / plane") << rim.support;

    const BlendSolid prism = splineSidedPrism();
    const BodyTopology prismTopology = buildBodyTopology(*prism.brep, prism.body);
    const EdgeId splineTop = edgeThrough(*prism.brep, {5, 12, 6});
    const EdgeSupport fitted = inspectBlendEdge(prismTopology, splineTop, {}, true, true, true);
    EXPECT_EQ(fitted.form, BlendForm::Freeform);
    EXPECT_TRUE(fitted.support.ends_with(" (freeform)")) << fitted.support;
    EXPECT_NE(fitted.support.find("spline surface"), std::string::npos);
    // Without the fallback the closed form's own refusal stands.
    try {
        (void)inspectBlendEdge(prismTopology, splineTop, {}, true, false, false);
        ADD_FAILURE() << "accepted";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.message, "The edge lies on a spline surface face; only plane, cylinder and cone faces are "
                                   "supported.");
    }

    const BlendSolid box = boxSolid();
    const BodyTopology boxTopology = buildBodyTopology(*box.brep, box.body);
    const EdgeSupport straight =
        inspectBlendEdge(boxTopology, edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10}), {}, true, true, true);
    EXPECT_EQ(straight.form, BlendForm::Straight);
    EXPECT_NEAR(std::abs(straight.line.direction.x()), 1.0, 1e-15);
    EXPECT_FALSE(straight.closed);
}

// A box with an edge no face uses, and a B-rep of two boxes.
TEST(EdgeInspection, WireEdgesAndEdgesOfOtherBodies) {
    const BlendSolid box = boxSolid();
    BrepStorage storage = box.brep->storage;
    const VertexId a(21, 5001), b(21, 5002);
    const CurveId line(21, 5003);
    const EdgeId wire(21, 5004);
    storage.vertices.push_back(Vertex{a, Point3(20, 0, 0), std::nullopt});
    storage.vertices.push_back(Vertex{b, Point3(30, 0, 0), std::nullopt});
    storage.curves.push_back(geometry::StraightLineCurve(line, Point3(20, 0, 0), geometry::Direction3(1, 0, 0),
                                                         {0.0, 10.0}));
    storage.edges.push_back(Edge{wire, line, a, b, true, std::nullopt});
    const BlendSolid withWire{makeBrep(std::move(storage)), box.body};

    const EdgeFinishEdgeCheck check = reportEdgeFinishEdge(*withWire.brep, wire, {}, true, true, true);
    EXPECT_FALSE(check.eligible);
    EXPECT_EQ(check.code, "edge_finish_unsupported_edge");
    EXPECT_EQ(check.message, "The edge does not bound a face of any body.");
    const EdgeBlendResult wireResult = blendOne(withWire, wire, 15);
    ASSERT_TRUE(wireResult.failure);
    EXPECT_EQ(wireResult.failure->message, kNotOnBody);

    BrepBuilder builder(81, {}, generousLimits());
    const BodyId first = addBox(builder, 1, 1, 1, false);
    const BodyId second = addBox(builder, 2, 2, 2, false);
    const std::shared_ptr<const Brep> two = builder.build().brep;
    ASSERT_NE(two, nullptr);
    const std::shared_ptr<const Brep> secondBox = singleBodyBrep(*two, second);
    const EdgeId otherEdge = edgeBetween(*secondBox, {0, 0, 2}, {2, 0, 2});
    const EdgeBlendResult other = blendOne({two, first}, otherEdge, 15);
    ASSERT_TRUE(other.failure);
    EXPECT_EQ(other.failure->message, kNotOnBody);
    EXPECT_EQ(other.failure->edge, otherEdge);
    // The panel finds the body that holds the edge.
    EXPECT_TRUE(reportEdgeFinishEdge(*two, otherEdge, {}, true, true, true).eligible);
    EXPECT_EQ(bodyHoldingEdge(*two, otherEdge)->storage.bodies.front().id, second);
    EXPECT_EQ(bodyHoldingEdge(*two, wire), nullptr);
}

TEST(EdgeInspection, ASingleBodyIsTakenOutWithItsOwnRecordsOnly) {
    BrepBuilder builder(82, {}, generousLimits());
    const BodyId first = addBox(builder, 1, 1, 1, false);
    const BodyId second = addBox(builder, 2, 2, 2, false);
    const std::shared_ptr<const Brep> two = builder.build().brep;
    ASSERT_NE(two, nullptr);
    const std::shared_ptr<const Brep> taken = singleBodyBrep(*two, second);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->storage.bodies.size(), 1u);
    EXPECT_EQ(taken->storage.faces.size(), 6u);
    EXPECT_EQ(taken->storage.edges.size(), 12u);
    EXPECT_EQ(taken->storage.vertices.size(), 8u);
    for (const Vertex& vertex : taken->storage.vertices) EXPECT_EQ(two->findVertex(vertex.id)->position, vertex.position);
    // A B-rep of the one body itself is not copied.
    const BoxFixture box = makeBox(83);
    EXPECT_EQ(singleBodyBrep(*box.brep, box.body).get(), box.brep.get());
    EXPECT_EQ(singleBodyBrep(*two, BodyId(82, 99999)), nullptr);
    (void)first;
}

}  // namespace
}  // namespace morvi::topology::testing
