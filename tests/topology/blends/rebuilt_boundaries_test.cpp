// The assembly stages one at a time on a box whose top edge is filleted:
// what each leaves in the builder, and a rebuilt boundary that has nothing
// left to join its end edges to.

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_preparation.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/blends/vertex_plans.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

struct StagedFillet {
    BlendSolid box;
    BodyTopology topology;
    SolidUnionOperand operand;
    EdgeBlendRequest request;
    EdgeId edge;
};

// The driver's steps up to the assembly, for the top front edge.
void planStagedFillet(StagedFillet& staged, Evaluator& evaluator) {
    evaluator.builder.storage = staged.box.brep->storage;
    for (const Vertex& vertex : staged.box.brep->storage.vertices)
        evaluator.builder.vertexPositions.emplace(vertex.id, vertex.position);
    EdgeBlendPreparation preparation;
    preparation.size = 1.0;
    const EdgeSupport support = inspectBlendEdge(staged.topology, staged.edge, {}, true, true, true);
    evaluator.blends.emplace(staged.edge, prepareEdgeBlend(*staged.box.brep, support, preparation));
    planVertex(evaluator, support.entity->start);
    planVertex(evaluator, support.entity->end);
}

FaceId faceWithEdges(const Brep& brep, const std::vector<EdgeId>& edges) {
    for (const Face& face : brep.storage.faces) {
        std::size_t found = 0;
        for (const EdgeUseId& use : brep.findLoop(brep.findFaceBound(face.bounds.front())->loop)->edgeUses)
            found += std::count(edges.begin(), edges.end(), brep.findEdgeUse(use)->edge);
        if (found == edges.size()) return face.id;
    }
    throw std::runtime_error("no face with those edges");
}

TEST(RebuiltBoundaries, ALoopWhoseEdgesAreAllDroppedCannotTakeItsEndEdges) {
    const BoxFixture box = makeBox(25, 10.0, 10.0, 10.0);
    StagedFillet staged{{box.brep, box.body}, buildBodyTopology(*box.brep, box.body), {}, {}, {}};
    staged.operand = blendOperandOf(staged.box);
    staged.request.size = 1.0;
    setEdgeBlendVersionSwitches(staged.request, 15);
    staged.edge = edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10});
    const std::vector<EdgeId> leftEdges{
        edgeBetween(*box.brep, {0, 0, 0}, {0, 0, 10}), edgeBetween(*box.brep, {0, 0, 10}, {0, 10, 10}),
        edgeBetween(*box.brep, {0, 10, 10}, {0, 10, 0}), edgeBetween(*box.brep, {0, 10, 0}, {0, 0, 0})};
    const FaceId left = faceWithEdges(*box.brep, leftEdges);
    // Only the end face is rebuilt, so that its loop is the one that fails.
    Evaluator evaluator(staged.topology, *box.brep, staged.operand, staged.request, {}, 900, {});
    planStagedFillet(staged, evaluator);
    const VertexPlan& plan = evaluator.vertexPlans.at(box.brep->findEdge(staged.edge)->start);
    ASSERT_TRUE(plan.faceEdges.contains(left));
    BlendAssembly assembly(evaluator);
    assembly.addContactEdges();
    assembly.fitNeighbourEdges();
    staged.topology.faces = {left};
    evaluator.droppedEdges.insert(leftEdges.begin(), leftEdges.end());
    try {
        assembly.rebuildFaceBoundaries();
        ADD_FAILURE() << "rebuilt";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_validation");
        EXPECT_EQ(failure.message, "A rebuilt face boundary is not continuous.");
        EXPECT_EQ(failure.face, left);
    }

    // With nothing dropped the same face closes through its end edge.
    evaluator.droppedEdges.clear();
    assembly.rebuildFaceBoundaries();
    EXPECT_TRUE(evaluator.builder.rebuiltFaces.contains(left));
}

TEST(RebuiltBoundaries, SplineTraceEndsJustOutsideACurvedFaceSnapOntoItsDomain) {
    const BoxFixture box = makeBox(25, 10.0, 10.0, 10.0);
    const BodyTopology topology = buildBodyTopology(*box.brep, box.body);
    const SolidUnionOperand operand = blendOperandOf({box.brep, box.body});
    const geometry::AxisPlacement3 axis(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
    const geometry::AnalyticSurface cylinder = geometry::CylindricalSurface(SurfaceId(5, 1), axis, 2.0, {{0.0, 3.0}, {0.0, 5.0}});
    const auto trace = [](double uStart) {
        return geometry::ParametricCurve(
            geometry::ParameterBSplineCurve(1, {{uStart, 1.0}, {2.0, 2.0}}, {0.0, 1.0}, {2, 2}, false, false));
    };
    struct SnapRow {
        double uStart;
        std::uint32_t version;
        double expected;
    };
    for (const SnapRow& row : std::vector<SnapRow>{{-5e-8, 15, 0.0}, {-2e-7, 15, -2e-7}, {-5e-8, 13, -5e-8}}) {
        SCOPED_TRACE(row.uStart);
        EdgeBlendRequest request;
        setEdgeBlendVersionSwitches(request, row.version);
        Evaluator evaluator(topology, *box.brep, operand, request, {}, 900, {});
        const BlendAssembly assembly(evaluator);
        const geometry::ParametricCurve snapped = assembly.snapTraceEnds(cylinder, trace(row.uStart));
        EXPECT_EQ(snapped.pointAt(0.0).u, row.expected);
        EXPECT_EQ(snapped.pointAt(1.0).u, 2.0);
    }
}

struct TorusTraceRow {
    const char* name;
    // Tube angles of the traces' ends: a line from v0 to v1, a spline from
    // v1 to v0.
    double v0;
    double v1;
    double shift;
};

TEST(RebuiltBoundaries, TorusTracesAWholeTurnOutsideTheTubeRangeMoveBackWithIt) {
    const double turn = 2.0 * std::numbers::pi;
    const std::vector<TorusTraceRow> rows{
        {"above the range", turn + 0.2, turn + 1.0, -turn},
        {"below the range", -1.0, 0.0, turn},
        {"across v = 0", -0.5, 0.5, 0.0},
    };
    const BoxFixture box = makeBox(25, 10.0, 10.0, 10.0);
    const BodyTopology topology = buildBodyTopology(*box.brep, box.body);
    const SolidUnionOperand operand = blendOperandOf({box.brep, box.body});
    EdgeBlendRequest request;
    setEdgeBlendVersionSwitches(request, 15);
    const SurfaceId torusId(900, 500);
    const geometry::AxisPlacement3 axis(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
    for (const TorusTraceRow& row : rows) {
        SCOPED_TRACE(row.name);
        Evaluator evaluator(topology, *box.brep, operand, request, {}, 900, {});
        BrepStorage& storage = evaluator.builder.storage;
        storage = box.brep->storage;
        storage.surfaces.push_back(
            geometry::ToroidalSurface(torusId, axis, 10.0, 2.0, {{0.0, 1.0}, {row.v0 - 0.1, row.v1 + 0.1}}));
        const FaceId torusFace(900, 501);
        storage.faces.push_back(Face{torusFace, torusId, {}, true, std::nullopt});
        evaluator.builder.rebuiltFaces.insert(torusFace);
        storage.pCurves.push_back(PCurve{PCurveId(900, 502), EdgeId(900, 503), torusId, 0,
                                         geometry::ParameterLine({0.0, row.v0}, {0.0, row.v1 - row.v0}, {0.0, 1.0}),
                                         std::nullopt});
        storage.pCurves.push_back(
            PCurve{PCurveId(900, 504), EdgeId(900, 505), torusId, 0,
                   geometry::ParameterBSplineCurve(1, {{0.5, row.v1}, {0.5, row.v0}}, {0.0, 1.0}, {2, 2}, false, false),
                   std::nullopt});
        BlendAssembly assembly(evaluator);
        assembly.shiftTorusTraces();
        const auto& line = std::get<geometry::ParameterLine>(storage.pCurves[storage.pCurves.size() - 2].curve.value());
        EXPECT_DOUBLE_EQ(line.origin().v, row.v0 + row.shift);
        const geometry::ParametricCurve& spline = storage.pCurves.back().curve;
        EXPECT_DOUBLE_EQ(spline.pointAt(0.0).v, row.v1 + row.shift);
        EXPECT_DOUBLE_EQ(spline.pointAt(1.0).v, row.v0 + row.shift);
        const auto& torus = std::get<geometry::ToroidalSurface>(storage.surfaces.back().value());
        EXPECT_DOUBLE_EQ(torus.domain().v.lower, row.v0 - 0.1 + row.shift);
        EXPECT_DOUBLE_EQ(torus.domain().u.upper, 1.0);
    }
}

}  // namespace
}  // namespace morvi::topology::testing
