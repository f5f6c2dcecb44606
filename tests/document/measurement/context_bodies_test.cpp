#include "document/measurement/context_bodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "document/features/feature_record.h"
#include "document/measurement/entity_measurement.h"
#include "document/measurement/interference_check.h"
#include "document/measurement/measurement_session.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"
#include "tests/document/fixtures/boolean_of_two.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/document/measurement/reference_helpers.h"

namespace morvi::measurement {
namespace {

using testing::bodyReference;

using document::testing::BooleanOfTwo;
using geometry::Point3;

// The edited part sits in the assembly turned a quarter about z and moved
// by (10, 0, 0): part point (x, y, z) is assembly point (10 - y, x, z).
geometry::Transform3 editPlacement() {
    return geometry::Transform3::fromMatrix({0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

std::vector<display::DisplayMesh> meshesOf(const document::DocumentState& state) {
    std::vector<display::DisplayMesh> meshes;
    for (const document::BrepBodyRecord& record : state.bodies) {
        const document::BodyFeature* feature = document::asBodyFeature(state.findFeature(record.producer));
        display::DisplayMesh mesh = display::tessellateBody(*feature->brep, *feature->brep->findBody(record.brepBody),
                                                            {0.05, 0.0872}, {});
        mesh.body = record.id;
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// An assembly whose two boxes were united: both inputs are consumed, the
// union stands, and a third box stands apart.
struct Assembly {
    BooleanOfTwo boolean{document::testing::box(0, 0, 0, 10, 10, 10), document::testing::box(5, 0, 0, 15, 10, 10),
                         topology::SolidBooleanOperation::unite};
    document::BodyId united{document::testing::regenerationNamespace, 5000};
    document::BodyId apart;
    std::shared_ptr<const document::DocumentState> state;

    Assembly() {
        boolean.publish(boolean.evaluate(), united);
        apart = boolean.s.bodyOf(boolean.s.addBox(0, 20, 4, 24, 0, 4));
        std::get<document::ExtrusionFeature>(boolean.s.state.findFeature(boolean.s.state.bodies.back().producer)->value)
            .header.name = "Bracket";
        state = std::make_shared<const document::DocumentState>(boolean.s.state);
    }
};

TEST(ContextBodies, CopiesLiveBodiesIntoThePartFrame) {
    Assembly assembly;
    const document::BodyId consumed = assembly.boolean.s.bodyOf(assembly.boolean.first);
    const std::vector<display::DisplayMesh> meshes = meshesOf(*assembly.state);
    const ContextBodies context = buildContextBodies(assembly.state, meshes,
                                                     {assembly.apart, consumed, assembly.apart, assembly.united},
                                                     editPlacement());
    // The consumed body gives no context body, but its mesh is copied.
    ASSERT_EQ(context.bodies->size(), 2u);
    EXPECT_EQ(context.bodies->at(0).body.id, assembly.united);
    EXPECT_EQ(context.bodies->at(0).label, "Body Boolean");
    EXPECT_EQ(context.bodies->at(1).label, "Bracket");
    EXPECT_EQ(context.bodies->at(1).feature.bodies, std::vector<document::BodyId>{assembly.apart});
    EXPECT_EQ(context.meshes.size(), 3u);
    // Mesh vertices and bounds come back into the part's frame.
    const geometry::Transform3 inverse = editPlacement().inverse();
    const display::DisplayMesh& source = meshes.back();
    const display::DisplayMesh& moved = context.meshes.back();
    EXPECT_EQ(moved.vertices.front().position, inverse.applyToPoint(source.vertices.front().position));
    EXPECT_NEAR(std::abs(geometry::dot(moved.vertices.front().normal, source.vertices.front().normal)) +
                    std::abs(geometry::dot(moved.vertices.front().normal,
                                           inverse.applyToVector(source.vertices.front().normal))),
                1.0, 1e-12);
    EXPECT_EQ(*moved.boundsMin, Point3(20, 6, 0));

    EXPECT_EQ(contextEdgeLabel(context, context.bodies->at(1).body.edges.at(1).documentEdge), "Edge 2 of Bracket");
    EXPECT_EQ(contextEdgeLabel(context, document::EdgeId(7, 999999)), "Assembly edge");
    EXPECT_EQ(contextBodyOfEdge(context, context.bodies->at(1).body.edges.at(0).documentEdge), &context.bodies->at(1));
    EXPECT_EQ(contextBodyOfEdge(context, document::EdgeId(0, 0)), nullptr);
    EXPECT_THROW((void)buildContextBodies(assembly.state, meshes, {assembly.apart},
                                          geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})),
                 std::invalid_argument);
}

TEST(ContextBodies, MeasuredInThePartFrameAsInTheAssembly) {
    Assembly assembly;
    const ContextBodies context =
        buildContextBodies(assembly.state, {}, {assembly.apart, assembly.united}, editPlacement());
    MeasurementSession inAssembly(assembly.state, nullptr);
    document::testing::RegenerationState part;
    const document::BodyId own = part.bodyOf(part.addBox(0, 0, 1, 1, 0, 1));
    MeasurementSession inPart(std::make_shared<const document::DocumentState>(part.state), context.bodies);
    for (const document::BodyId& body : {assembly.apart, assembly.united}) {
        const auto there = inAssembly.measureEntity(bodyReference(body));
        const auto here = inPart.measureEntity(bodyReference(body));
        ASSERT_TRUE(there.ok() && here.ok()) << here.message;
        EXPECT_NEAR(*here.value->bodyMeasures->volume, *there.value->bodyMeasures->volume, 1e-9);
        const Point3 expected = editPlacement().inverse().applyToPoint(*there.value->bodyMeasures->centreOfGravity);
        EXPECT_NEAR((*here.value->bodyMeasures->centreOfGravity - expected).length(), 0.0, 1e-9);
    }
    EXPECT_NE(inPart.findContextBody(assembly.apart), nullptr);
    EXPECT_EQ(inPart.findContextBody(own), nullptr);
    // The part's unit cube and the bracket, now at (20..24, 6..10, 0..4) in
    // the part's frame, are checked as operands of their own frames.
    const InterferenceBudget budget{6, 4};
    const auto clash = checkInterference(inPart, own, assembly.apart, {}, &budget);
    ASSERT_TRUE(clash.ok()) << clash.message;
    EXPECT_EQ(clash.value->state, InterferenceState::clear);
    EXPECT_NEAR(clash.value->clearance, std::hypot(19.0, 5.0), 1e-9);
    ASSERT_TRUE(solidOperandFor(inPart, assembly.apart));
}

TEST(ContextBodies, SnapshotBodiesHideContextBodiesOfTheSameIdentity) {
    Assembly assembly;
    const ContextBodies context = buildContextBodies(assembly.state, {}, {assembly.apart}, editPlacement());
    MeasurementSession session(assembly.state, context.bodies);
    EXPECT_EQ(session.findContextBody(assembly.apart), nullptr);
    const auto measured = session.measureEntity(bodyReference(assembly.apart));
    ASSERT_TRUE(measured.ok());
    EXPECT_NEAR((*measured.value->bodyMeasures->centreOfGravity - Point3(2, 22, 2)).length(), 0.0, 1e-9);
}

TEST(ContextBodies, ConvertsPickedAssemblyEdges) {
    Assembly assembly;
    const ContextBodies context = buildContextBodies(assembly.state, {}, {assembly.apart}, editPlacement());
    const ContextBody& bracket = context.bodies->front();
    // The bracket's bottom face lies on the part's plane z = 0.
    std::vector<document::EdgeId> bottom;
    for (const auto& entry : bracket.body.edges) {
        const topology::Edge* edge = bracket.feature.brep->findEdge(entry.brepEdge);
        const Point3 a = bracket.feature.brep->findVertex(edge->start)->position;
        const Point3 b = bracket.feature.brep->findVertex(edge->end)->position;
        if (a.z() == 0 && b.z() == 0) bottom.push_back(entry.documentEdge);
    }
    ASSERT_EQ(bottom.size(), 4u);
    const std::vector<document::SketchEntity> lines = convertContextEdges(context, {}, bottom, 1e-6, nullptr);
    ASSERT_EQ(lines.size(), 4u);
    // Every converted end lies on the bracket's outline in the part frame:
    // x in [20, 24], y in [6, 10].
    for (const document::SketchEntity& entity : lines) {
        const auto& line = std::get<document::SketchLineEntity>(entity);
        for (const auto& p : {line.start, line.end}) {
            EXPECT_TRUE(std::abs(p.u - 20) < 1e-9 || std::abs(p.u - 24) < 1e-9) << p.u;
            EXPECT_TRUE(std::abs(p.v - 6) < 1e-9 || std::abs(p.v - 10) < 1e-9) << p.v;
        }
    }
    auto codeOf = [&](const std::vector<document::EdgeId>& ids) {
        try {
            (void)convertContextEdges(context, {}, ids, 1e-6, nullptr);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(codeOf({bottom[0], bottom[0]}), "duplicate_conversion_source");
    EXPECT_EQ(codeOf({document::EdgeId(7, 999999)}), "conversion_source_not_found");
}

}  // namespace
}  // namespace morvi::measurement
