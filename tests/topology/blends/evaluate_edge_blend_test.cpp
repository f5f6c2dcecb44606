// The evaluation entry: its request checks in order, cancellation, the
// kernel switches it holds for its run, and the build-and-validate stage
// that turns the builder's tables into the result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/evaluate_edge_blend.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

BlendSolid driverBox() {
    const BoxFixture box = makeBox(25, 10.0, 10.0, 10.0);
    return {box.brep, box.body};
}

EdgeId driverTopEdge(const BlendSolid& box) { return edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10}); }

struct RequestRow {
    const char* name;
    bool withBody;
    EdgeBlendRequest request;
    std::uint64_t idNamespace;
    std::string code;
    std::string message;
};

TEST(EvaluateEdgeBlend, RequestsAreCheckedInOrder) {
    const BlendSolid box = driverBox();
    const EdgeId edge = driverTopEdge(box);
    // An edge the body does not use: a check that reads edges would say so.
    const EdgeId stranger(999, 7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto fillet = [&](double size, std::vector<EdgeId> edges, std::uint32_t version = 15) {
        return edgeBlendRequestFor(EdgeBlendKind::Fillet, size, std::move(edges), version);
    };
    const auto chamfer = [&](double size, std::vector<EdgeId> edges) {
        return edgeBlendRequestFor(EdgeBlendKind::Chamfer, size, std::move(edges), 15);
    };
    const auto with = [](EdgeBlendRequest request, auto change) {
        change(request);
        return request;
    };
    const std::string sizeCode = "edge_finish_size_invalid";
    const std::string edgeCode = "edge_finish_unsupported_edge";
    const std::string sizeText = "Enter a size greater than the modelling tolerance.";
    const std::string radiiText = "Enter radii greater than the modelling tolerance.";
    const std::string angleText = "Enter a chamfer angle between 0 and 180 degrees.";
    const std::vector<RequestRow> rows{
        {"missing body before a bad size", false, fillet(nan, {}), 5, edgeCode, "The target body is not available."},
        {"bad size before an empty pick", true, fillet(-1, {}), 5, sizeCode, sizeText},
        {"size equal to the tolerance", true, fillet(1e-5, {edge}), 5, sizeCode, sizeText},
        {"size not finite", true, fillet(std::numeric_limits<double>::infinity(), {edge}), 5, sizeCode, sizeText},
        {"size past 100 000", true, fillet(100000.001, {edge}), 5, sizeCode, sizeText},
        {"end radius on a chamfer", true, with(chamfer(1, {edge}), [](auto& r) { r.endRadius = 2.0; }), 5, sizeCode,
         radiiText},
        {"end radius too small", true, with(fillet(1, {edge}), [](auto& r) { r.endRadius = 0.0; }), 5, sizeCode,
         radiiText},
        {"variable radius without the fitted blends", true,
         with(fillet(1, {stranger}, 3), [](auto& r) { r.endRadius = 2.0; }), 5, edgeCode,
         "A variable-radius fillet needs the freeform blends."},
        {"chamfer angle 0", true, with(chamfer(1, {edge}), [](auto& r) { r.chamferAngle = 0.0; }), 5, sizeCode,
         angleText},
        {"chamfer angle pi", true, with(chamfer(1, {edge}), [](auto& r) { r.chamferAngle = std::numbers::pi; }), 5,
         sizeCode, angleText},
        {"chamfer angle not finite", true, with(chamfer(1, {edge}), [&](auto& r) { r.chamferAngle = nan; }), 5,
         sizeCode, angleText},
        {"angle on a fillet", true, with(fillet(1, {edge}), [](auto& r) { r.chamferAngle = 0.5; }), 5, sizeCode,
         angleText},
        {"no edge", true, fillet(1, {}), 5, edgeCode, "Select at least one edge."},
        {"zero namespace", true, fillet(1, {edge}), 0, "edge_finish_validation",
         "The blend could not be built: ID namespace must be non-zero"},
        {"edge of no body", true, fillet(1, {stranger}), 5, edgeCode, "The edge is not on the target body."},
    };
    for (const RequestRow& row : rows) {
        SCOPED_TRACE(row.name);
        SolidUnionOperand operand = blendOperandOf(box);
        if (!row.withBody) operand.brep = nullptr;
        const EdgeBlendResult result = evaluateEdgeBlend(operand, row.request, row.idNamespace, {}, {});
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->code, row.code);
        EXPECT_EQ(result.failure->message, row.message);
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_TRUE(result.blendedEdges.empty());
        EXPECT_TRUE(result.code.empty());
        EXPECT_FALSE(result.failure->suggestedSize);
    }
    // A body the B-rep does not hold is missing too; the largest size passes
    // the checks (and fails later, at the blend ends).
    SolidUnionOperand absent = blendOperandOf(box);
    absent.body = BodyId(25, 99999);
    EXPECT_EQ(evaluateEdgeBlend(absent, fillet(1, {edge}), 5, {}, {}).failure->message,
              "The target body is not available.");
    const EdgeBlendResult largest = evaluateEdgeBlend(blendOperandOf(box), fillet(100000, {edge}), 5, {}, {});
    ASSERT_TRUE(largest.failure);
    EXPECT_NE(largest.failure->code, sizeCode);
}

// The three kernel switches as the caller left them.
struct KernelSwitches {
    bool a, b, c;
    friend bool operator==(const KernelSwitches&, const KernelSwitches&) = default;
};
KernelSwitches currentSwitches() {
    const KernelContext& context = kernelContext();
    return {context.revisionFlag15a, context.revisionFlag15b, context.revisionFlag15c};
}

TEST(EvaluateEdgeBlend, CancelStopsBetweenInspectionsAndEveryExitRestoresTheSwitches) {
    const BlendSolid box = driverBox();
    const std::vector<EdgeId> edges{driverTopEdge(box), edgeBetween(*box.brep, {0, 0, 0}, {0, 0, 10})};
    // The caller's values are the opposite of what a version-15 request sets.
    const KernelFlagScope a = makeRevisionFlag15aScope(false);
    const KernelFlagScope b = makeRevisionFlag15bScope(false);
    const KernelFlagScope c = makeRevisionFlag15cScope(false);
    const KernelSwitches before = currentSwitches();

    int polls = 0;
    std::vector<KernelSwitches> seen;
    const auto cancelOnSecond = [&] {
        seen.push_back(currentSwitches());
        return ++polls == 2;
    };
    const EdgeBlendResult cancelled = evaluateEdgeBlend(
        blendOperandOf(box), edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, edges, 15), 5, {}, cancelOnSecond);
    ASSERT_TRUE(cancelled.failure);
    EXPECT_EQ(cancelled.failure->code, "edge_finish_cancelled");
    EXPECT_EQ(cancelled.failure->message, "The evaluation was cancelled.");
    EXPECT_EQ(cancelled.brep, nullptr);
    EXPECT_EQ(polls, 2);
    // During the run the switches follow the request.
    for (const KernelSwitches& during : seen) EXPECT_EQ(during, (KernelSwitches{true, true, true}));
    EXPECT_EQ(currentSwitches(), before);

    // An older request sets them the other way.
    seen.clear();
    polls = 5;
    const EdgeBlendResult older =
        evaluateEdgeBlend(blendOperandOf(box), edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, edges, 8), 5, {},
                          [&] {
                              seen.push_back(currentSwitches());
                              return false;
                          });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (KernelSwitches{false, false, false}));

    const EdgeBlendResult refused =
        evaluateEdgeBlend(blendOperandOf(box), edgeBlendRequestFor(EdgeBlendKind::Fillet, -1, edges, 15), 5, {}, {});
    EXPECT_EQ(refused.failure->code, "edge_finish_size_invalid");
    EXPECT_EQ(currentSwitches(), before);
    const EdgeBlendResult thrown =
        evaluateEdgeBlend(blendOperandOf(box), edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, edges, 15), 5, {},
                          [] () -> bool { throw std::runtime_error("cancel callback failed"); });
    EXPECT_EQ(thrown.failure->message, "The blend could not be built: cancel callback failed");
    EXPECT_EQ(currentSwitches(), before);
}

TEST(EvaluateEdgeBlend, VariableRadiiAndDistanceFacesAreCheckedAcrossEdges) {
    const BlendSolid box = driverBox();
    const EdgeId top = driverTopEdge(box);
    const EdgeId upright = edgeBetween(*box.brep, {0, 0, 0}, {0, 0, 10});
    EdgeBlendRequest corner = edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, {top, upright}, 15);
    corner.endRadius = 2.0;
    const EdgeBlendResult refused = evaluateEdgeBlend(blendOperandOf(box), corner, 5, {}, {});
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->code, "edge_finish_unsupported_vertex");
    EXPECT_EQ(refused.failure->message,
              "Variable-radius fillets cannot meet at a corner; they join only along a tangent chain.");
    EXPECT_EQ(refused.failure->edge, std::min(top, upright));
    EXPECT_EQ(box.brep->findVertex(refused.failure->vertex)->position, Point3(0, 0, 10));

    const BlendSolid cylinder = makeTurnedSolid({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, 360);
    EdgeId rim;
    for (const Edge& edge : cylinder.brep->storage.edges)
        if (edge.start == edge.end && cylinder.brep->findVertex(edge.start)->position.z() > 5) rim = edge.id;
    EdgeBlendRequest closed = edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, {rim}, 15);
    closed.endRadius = 2.0;
    const EdgeBlendResult closedResult = evaluateEdgeBlend(blendOperandOf(cylinder), closed, 5, {}, {});
    ASSERT_TRUE(closedResult.failure);
    EXPECT_EQ(closedResult.failure->message,
              "A variable-radius fillet needs an edge with two ends; this edge is closed.");
    EXPECT_EQ(closedResult.failure->edge, rim);

    // The bottom face is not beside the top edge.
    EdgeBlendRequest chamfer = edgeBlendRequestFor(EdgeBlendKind::Chamfer, 1, {top}, 15);
    const BodyTopology topology = buildBodyTopology(*box.brep, box.body);
    FaceId bottom;
    for (const FaceId& face : topology.faces) {
        const Face* record = box.brep->findFace(face);
        const auto* plane = std::get_if<geometry::PlanarSurface>(&box.brep->findSurface(record->surface)->value());
        if (plane->placement().axis().z() < -0.5) bottom = face;
    }
    chamfer.distanceFaces = {{top, bottom}, {EdgeId(999, 1), bottom}};
    const EdgeBlendResult faceResult = evaluateEdgeBlend(blendOperandOf(box), chamfer, 5, {}, {});
    ASSERT_TRUE(faceResult.failure);
    EXPECT_EQ(faceResult.failure->message, "The distance face is not next to the edge.");
    EXPECT_EQ(faceResult.failure->edge, top);
    EXPECT_EQ(faceResult.failure->face, bottom);
}

TEST(EvaluateEdgeBlend, ShuffledAndRepeatedPicksGiveTheSameAnswer) {
    const SplitEdgeBox split = makeSplitEdgeBox(true);
    const EdgeId upright = edgeBetween(*split.solid.brep, {10, 10, 0}, {10, 10, 10});
    const auto run = [&](std::vector<EdgeId> picks) {
        return *evaluateEdgeBlend(blendOperandOf(split.solid),
                                  edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, std::move(picks), 15), 5, {}, {})
                    .failure;
    };
    const EdgeBlendFailure first = run({split.pieces[1], upright});
    for (const std::vector<EdgeId>& picks :
         {std::vector<EdgeId>{upright, split.pieces[2]}, {split.pieces[0], upright, split.pieces[0], upright}}) {
        const EdgeBlendFailure other = run(picks);
        EXPECT_EQ(other.code, first.code);
        EXPECT_EQ(other.message, first.message);
        EXPECT_EQ(other.edge, first.edge);
        EXPECT_EQ(other.vertex, first.vertex);
    }
}

// A comma for a decimal point, as some locales have.
struct CommaDecimalPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(FinishEdgeBlend, AnUnchangedBodyKeepsEveryIdentityAndItsProvenance) {
    const BlendSolid box = driverBox();
    const SolidUnionOperand operand = blendOperandOf(box, 4242);
    const EdgeBlendRequest request = edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, {driverTopEdge(box)}, 15);
    const BodyTopology topology = buildBodyTopology(*box.brep, box.body);
    Evaluator evaluator(topology, *box.brep, operand, request, {}, 5, {});
    evaluator.builder.storage = box.brep->storage;
    const std::set<EdgeId> blended{driverTopEdge(box)};
    const EdgeBlendResult result = finishEdgeBlend(evaluator, {}, blended);
    ASSERT_NE(result.brep, nullptr);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.code, "edge_blend");
    EXPECT_TRUE(result.definitive);
    EXPECT_EQ(result.blendedEdges, std::vector<EdgeId>(blended.begin(), blended.end()));
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_EQ(result.operandSources.size(), 6u + 12u + 8u);
    EXPECT_TRUE(std::is_sorted(result.operandSources.begin(), result.operandSources.end()));
    EXPECT_EQ(result.faceSources.size(), 6u);
    ASSERT_EQ(result.entityProvenance.size(), 6u + 12u + 8u);
    std::set<IdentityWords> seen;
    for (const EntityProvenance& provenance : result.entityProvenance) {
        EXPECT_TRUE(seen.insert(identityOf(provenance.entity)).second);
        ASSERT_EQ(provenance.sources.size(), 1u);
        EXPECT_EQ(provenance.sources.front().operand, operand.identity);
        EXPECT_EQ(provenance.sources.front().entity, provenance.entity);
        EXPECT_TRUE(provenance.inherited);
    }
}

TEST(FinishEdgeBlend, NewEdgesTakeConsecutiveIdentitiesInTheNamespace) {
    const BlendSolid box = driverBox();
    const SolidUnionOperand operand = blendOperandOf(box);
    const EdgeBlendRequest request = edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, {driverTopEdge(box)}, 15);
    const BodyTopology topology = buildBodyTopology(*box.brep, box.body);
    Evaluator evaluator(topology, *box.brep, operand, request, {}, 77, {});
    const Edge& existing = box.brep->storage.edges.front();
    const geometry::AnalyticCurve line =
        geometry::StraightLineCurve(CurveId(77, 1000), Point3(0, 0, 0), geometry::Direction3(1, 0, 0), {0.0, 1.0});
    const EdgeId first = evaluator.builder.addEdge(line, existing.start, existing.end, true,
                                                   {{operand.identity, ResultEntity(existing.id)}});
    const EdgeId second = evaluator.builder.addEdge(line, existing.start, existing.end, false, {});
    EXPECT_EQ(first, EdgeId(77, 1));
    EXPECT_EQ(second, EdgeId(77, 2));
    EXPECT_EQ(evaluator.builder.edgeEnd(first), existing.end);
    EXPECT_EQ(evaluator.builder.storage.edges.size(), 2u);
    EXPECT_EQ(evaluator.builder.storage.curves.size(), 2u);
    EXPECT_EQ((evaluator.builder.sources.at({IdentityWords::of(first), 1}).size()), 1u);
    try {
        (void)evaluator.builder.findEdge(EdgeId(77, 3));
        ADD_FAILURE() << "found";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.message, "Missing blend edge.");
    }
}

TEST(FinishEdgeBlend, AnInvalidBodyIsReportedNotReturned) {
    const BlendSolid box = driverBox();
    const SolidUnionOperand operand = blendOperandOf(box);
    const EdgeBlendRequest request = edgeBlendRequestFor(EdgeBlendKind::Fillet, 1, {driverTopEdge(box)}, 15);
    const BodyTopology topology = buildBodyTopology(*box.brep, box.body);
    BrepStorage open = box.brep->storage;
    open.shells.front().faces.pop_back();
    const BrepValidationReport expected = validateBrep(*makeBrep(open), {});
    ASSERT_FALSE(expected.valid);
    ASSERT_NE(expected.diagnostics.front().stage, 4);

    Evaluator plain(topology, *box.brep, operand, request, {}, 5, {});
    plain.builder.storage = open;
    try {
        (void)finishEdgeBlend(plain, {}, {});
        ADD_FAILURE() << "accepted";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_validation");
        EXPECT_EQ(failure.message, "The blended result is not a valid solid: " + expected.diagnostics.front().detail);
    }

    // A fillet end that missed its circle's axis explains the failure, its
    // number written the same in every locale.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    Evaluator missed(topology, *box.brep, operand, request, {}, 5, {});
    missed.builder.storage = open;
    missed.endMiss = EndMiss{driverTopEdge(box), topology.faces.front(), box.brep->storage.vertices.front().id,
                             0.0123456789};
    try {
        (void)finishEdgeBlend(missed, {}, {});
        ADD_FAILURE() << "accepted";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_unsupported_vertex");
        EXPECT_EQ(failure.message, "The fillet ends on a face that misses the circle's axis by 0.0123457 mm, so its "
                                   "end cannot be built exactly. A chamfer can end there.");
        EXPECT_EQ(failure.edge, driverTopEdge(box));
        EXPECT_EQ(failure.face, topology.faces.front());
    }
    std::locale::global(previous);

    // Cancelled after the assembly: nothing is built.
    int polls = 0;
    Evaluator cancelled(topology, *box.brep, operand, request, {}, 5, [&] { return ++polls > 0; });
    cancelled.builder.storage = box.brep->storage;
    EXPECT_THROW((void)finishEdgeBlend(cancelled, {}, {}), edge_blend_detail::BlendFailure);
}

}  // namespace
}  // namespace morvi::topology::testing
