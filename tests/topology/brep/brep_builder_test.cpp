#include "topology/brep/brep_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation_stages.h"

namespace morvi::topology {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

ParameterLine straightPCurve() { return ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 1.0}); }

geometry::ParameterBSplineCurve splinePCurve() {
    return geometry::ParameterBSplineCurve(
        2, {ParameterPoint2(0, 0), ParameterPoint2(1, 1), ParameterPoint2(2, 0), ParameterPoint2(3, 1)},
        {0.0, 0.5, 1.0}, {3, 1, 3}, false, false);
}

TEST(BrepBuilderTest, OneIdentitySequenceServesEveryKind) {
    EXPECT_THROW(BrepBuilder(0, {}, testing::generousLimits()), std::invalid_argument);
    BrepBuilder builder(5, {}, testing::generousLimits());
    const VertexId vertex = builder.addVertex(Point3(0, 0, 0));
    const CurveId line = builder.addLine(Point3(0, 0, 0), Direction3(1, 0, 0), {0.0, 1.0});
    const EdgeId edge = builder.addEdge(line, vertex, vertex);
    EXPECT_EQ(vertex, VertexId(5, 1));
    EXPECT_EQ(line, CurveId(5, 2));
    EXPECT_EQ(edge, EdgeId(5, 3));
    EXPECT_EQ(builder.nextValue(), 4u);
    EXPECT_TRUE(builder.brep().findEdge(edge)->sameSense);
    EXPECT_FALSE(builder.brep().indexed()) << "the working B-rep is scanned while entities are added";
    EXPECT_EQ(builder.findCurve(line)->kind(), geometry::CurveKind::straightLine);
}

// Every add refused at a count or spline limit must be recorded: a builder
// that stayed silent would publish the candidate with the entity missing.
TEST(BrepBuilderTest, EveryRefusedAddRecordsItsLimitAndBuildRefusesTheCandidate) {
    struct Case {
        const char* message;
        std::uint64_t BrepLimits::*limit;
        std::uint64_t value;
        std::function<bool(BrepBuilder&)> addTwice;  // true when the second add returned the empty identity
    };
    const Case cases[] = {
        {"B-rep vertex limit exceeded", &BrepLimits::maxVertices, 1,
         [](BrepBuilder& b) {
             b.addVertex(Point3(0, 0, 0));
             return !b.addVertex(Point3(1, 0, 0)).isValid();
         }},
        {"B-rep edge limit exceeded", &BrepLimits::maxEdges, 1,
         [](BrepBuilder& b) {
             b.addEdge({}, {}, {});
             return !b.addEdgeWithSense({}, {}, {}, false).isValid();
         }},
        {"B-rep edge use limit exceeded", &BrepLimits::maxEdgeUses, 1,
         [](BrepBuilder& b) {
             b.addEdgeUse({}, true);
             return !b.addEdgeUse({}, true).isValid();
         }},
        {"B-rep p-curve limit exceeded", &BrepLimits::maxPCurves, 1,
         [](BrepBuilder& b) {
             b.addPCurve({}, {}, straightPCurve());
             return !b.addPCurve({}, {}, straightPCurve()).isValid();
         }},
        {"P-curve resource limit exceeded", &BrepLimits::maxKnots, 7,
         [](BrepBuilder& b) {
             b.addPCurve({}, {}, splinePCurve());
             return !b.addPCurve({}, {}, splinePCurve()).isValid();
         }},
        {"P-curve resource limit exceeded", &BrepLimits::maxControlPoints, 5,
         [](BrepBuilder& b) {
             b.addPCurve({}, {}, splinePCurve());
             return !b.addPCurve({}, {}, splinePCurve()).isValid();
         }},
        {"B-rep loop limit exceeded", &BrepLimits::maxLoops, 1,
         [](BrepBuilder& b) {
             b.addLoop({});
             return !b.addLoop({}).isValid();
         }},
        {"B-rep face bound limit exceeded", &BrepLimits::maxFaceBounds, 1,
         [](BrepBuilder& b) {
             b.addFaceBound({}, FaceBoundRole::outer, true);
             return !b.addFaceBound({}, FaceBoundRole::inner, true).isValid();
         }},
        {"B-rep face limit exceeded", &BrepLimits::maxFaces, 1,
         [](BrepBuilder& b) {
             b.addFace({}, {}, true);
             return !b.addFace({}, {}, true).isValid();
         }},
        {"B-rep shell limit exceeded", &BrepLimits::maxShells, 1,
         [](BrepBuilder& b) {
             b.addShell({}, std::nullopt, ShellRole::outer, true);
             return !b.addShell({}, std::nullopt, ShellRole::outer, true).isValid();
         }},
        {"B-rep body limit exceeded", &BrepLimits::maxBodies, 1,
         [](BrepBuilder& b) {
             b.addBody({}, true);
             return !b.addBody({}, true).isValid();
         }},
        {"B-rep reference limit exceeded", &BrepLimits::maxReferences, 5,
         [](BrepBuilder& b) {
             b.addEdge({}, {}, {});
             return !b.addEdge({}, {}, {}).isValid() && b.referencesUsed() == 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        BrepLimits limits = testing::generousLimits();
        limits.*c.limit = c.value;
        BrepBuilder builder(3, {}, limits);
        EXPECT_TRUE(c.addTwice(builder));
        EXPECT_EQ(builder.nextValue(), 2u) << "a refused add uses up no identity";
        ASSERT_EQ(builder.diagnostics().size(), 1u);
        EXPECT_EQ(builder.diagnostics()[0].detail, c.message);
        EXPECT_EQ(builder.diagnostics()[0].code, static_cast<std::uint16_t>(BrepDiagnosticCode::limitExceeded));
        EXPECT_EQ(builder.diagnostics()[0].stage, 1);

        const BrepBuildResult result = builder.build();
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_FALSE(result.report.valid);
        EXPECT_EQ(result.report.stage, 1);
        EXPECT_EQ(result.report.tolerance, 0.0);
        ASSERT_EQ(result.report.diagnostics.size(), 1u) << "no validation ran";
        EXPECT_EQ(result.report.diagnostics[0].detail, c.message);
    }
}

TEST(BrepBuilderTest, ReferencesAreChargedPerRecord) {
    BrepBuilder builder(3, {}, testing::generousLimits());
    builder.addFace({}, {FaceBoundId(3, 90), FaceBoundId(3, 91)}, true);
    EXPECT_EQ(builder.referencesUsed(), 3u);
    builder.addShell({FaceId(3, 1), FaceId(3, 2), FaceId(3, 3), FaceId(3, 4)}, std::nullopt, ShellRole::outer, true);
    EXPECT_EQ(builder.referencesUsed(), 7u);
    builder.addBody({ShellId(3, 2)}, true);
    builder.addPCurve({}, {}, straightPCurve());
    builder.addLoop({EdgeUseId(3, 1), EdgeUseId(3, 2)});
    builder.addEdgeUse({}, false);
    builder.addFaceBound({}, FaceBoundRole::outer, true);
    EXPECT_EQ(builder.referencesUsed(), 7u + 1 + 2 + 2 + 1 + 1);
    EXPECT_FALSE(builder.reserveReferences(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(builder.referencesUsed(), 14u);
    EXPECT_TRUE(builder.reserveReferences(0));
}

TEST(BrepBuilderTest, PCurveOccurrencesCountEarlierCurvesOfTheSamePair) {
    BrepBuilder builder(3, {}, testing::generousLimits());
    const EdgeId edge(3, 100);
    const SurfaceId surface(3, 200);
    std::vector<std::uint64_t> occurrences;
    for (const SurfaceId& on : {surface, surface, SurfaceId(3, 201), surface}) {
        const PCurveId id = builder.addPCurve(edge, on, straightPCurve(), StepInstanceId(4));
        occurrences.push_back(builder.brep().findPCurve(id)->occurrence);
    }
    EXPECT_EQ(occurrences, (std::vector<std::uint64_t>{0, 1, 0, 2}));
    EXPECT_EQ(builder.brep().storage.pCurves[0].stepInstance, StepInstanceId(4));

    builder.addPCurve(edge, surface, splinePCurve());
    EXPECT_EQ(builder.controlPointsUsed(), 4u);
    EXPECT_EQ(builder.knotsUsed(), 7u);
    EXPECT_EQ(builder.weightsUsed(), 0u);
    builder.addPCurve(edge, surface,
                      geometry::ParameterRationalBSplineCurve(1, {ParameterPoint2(0, 0), ParameterPoint2(1, 1)},
                                                              {0.0, 1.0}, {2, 2}, {1.0, 2.0}, false, false));
    EXPECT_EQ(builder.controlPointsUsed(), 6u);
    EXPECT_EQ(builder.knotsUsed(), 11u);
    EXPECT_EQ(builder.weightsUsed(), 2u);
}

TEST(BrepBuilderTest, EditContinuesTheSourceNamespaceAndChargesWhatItHolds) {
    BrepStorage storage;
    storage.vertices.push_back(Vertex{VertexId(7, 40), Point3(0, 0, 0), std::nullopt});
    storage.surfaces.push_back(geometry::RationalBSplineSurface(
        SurfaceId(7, 3), 3, 2, geometry::ControlNet(4, std::vector<Point3>(5, Point3(0, 0, 0))), {0.0, 1.0}, {4, 4},
        {0.0, 0.5, 1.0}, {3, 2, 3}, std::vector<std::vector<double>>(4, std::vector<double>(5, 1.0)), false, false,
        false, false));
    storage.shells.push_back(Shell{ShellId(7, 12), {FaceId(7, 1), FaceId(7, 2)}, ShellRole::outer, true, std::nullopt});
    const auto source = makeBrep(storage);

    BrepBuilder edit = BrepBuilder::editBrep(*source, {}, testing::generousLimits());
    EXPECT_EQ(edit.idNamespace(), 7u);
    EXPECT_EQ(edit.addVertex(Point3(1, 1, 1)), VertexId(7, 41));
    EXPECT_EQ(edit.controlPointsUsed(), 20u);
    EXPECT_EQ(edit.knotsUsed(), 16u);
    EXPECT_EQ(edit.weightsUsed(), 20u);
    EXPECT_EQ(edit.referencesUsed(), 2u);
    EXPECT_FALSE(edit.brep().indexed());
    EXPECT_NE(edit.brep().findVertex(VertexId(7, 40)), nullptr);

    struct Refusal {
        const char* name;
        std::function<void(BrepStorage&)> change;
        const char* message;
    };
    const Refusal refusals[] = {
        {"other namespace",
         [](BrepStorage& s) {
             s.loops.push_back(Loop{LoopId(8, 1), {}, std::nullopt});
         },
         "A B-rep edit requires one persistent ID namespace"},
        {"zero namespace",
         [](BrepStorage& s) {
             s.loops.push_back(Loop{LoopId(0, 1), {}, std::nullopt});
         },
         "A B-rep edit requires one persistent ID namespace"},
        {"empty", [](BrepStorage& s) { s = BrepStorage{}; }, "Cannot edit an empty B-rep"},
        {"only zero identities",
         [](BrepStorage& s) {
             s = BrepStorage{};
             s.bodies.push_back(Body{BodyId(), {}, true, std::nullopt});
         },
         "Cannot edit an empty B-rep"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        BrepStorage changed = storage;
        r.change(changed);
        try {
            (void)BrepBuilder::editBrep(*makeBrep(std::move(changed)), {}, testing::generousLimits());
            ADD_FAILURE() << "edit accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), r.message);
        }
    }
    BrepStorage exhausted = storage;
    exhausted.bodies.push_back(Body{BodyId(7, std::numeric_limits<std::uint64_t>::max()), {}, true, std::nullopt});
    EXPECT_THROW((void)BrepBuilder::editBrep(*makeBrep(std::move(exhausted)), {}, testing::generousLimits()),
                 std::overflow_error);

    BrepLimits tight = testing::generousLimits();
    tight.maxShells = 0;
    BrepBuilder over = BrepBuilder::editBrep(*source, {}, tight);
    const BrepBuildResult refused = over.build();
    EXPECT_EQ(refused.brep, nullptr);
    ASSERT_EQ(refused.report.diagnostics.size(), 1u);
    EXPECT_EQ(refused.report.diagnostics[0].detail, "B-rep candidate exceeds its configured limits");
}

// A published B-rep is shared, never changed: an edit works on its own copy,
// and the source's records stay where they were.
TEST(BrepBuilderTest, EditingAPublishedBrepLeavesTheSourceUnchanged) {
    const auto box = testing::makeBox(7, 1, 1, 1, true);
    const Vertex* firstVertex = box.brep->findVertex(box.brep->storage.vertices.front().id);
    const auto memo = box.brep->memo();
    const std::shared_ptr<const Brep> shared = box.brep;
    EXPECT_EQ(shared.use_count(), 2);

    BrepBuilder edit = BrepBuilder::editBrep(*box.brep, {}, testing::generousLimits());
    const VertexId added = edit.addVertex(Point3(9, 9, 9));
    const BodyId secondBody = edit.addBody({box.shell}, true);
    const BrepBuildResult built = edit.build();
    ASSERT_NE(built.brep, nullptr);
    EXPECT_NE(built.brep->findVertex(added), nullptr);
    EXPECT_NE(built.brep->findBody(secondBody), nullptr);
    EXPECT_EQ(built.brep->storage.vertices.size(), 9u);

    EXPECT_EQ(box.brep->storage.vertices.size(), 8u);
    EXPECT_EQ(box.brep->findVertex(added), nullptr);
    EXPECT_EQ(box.brep->findBody(secondBody), nullptr);
    EXPECT_EQ(box.brep->findVertex(box.brep->storage.vertices.front().id), firstVertex);
    EXPECT_EQ(box.brep->memo(), memo);
    EXPECT_EQ(built.brep->findVertex(firstVertex->id)->stepInstance, firstVertex->stepInstance);
}

bool failingStage(const Brep&, BrepValidationReport& report, const BrepValidationPolicy&, BrepValidationCacheState*) {
    report.addDiagnostic(2, static_cast<std::uint16_t>(BrepDiagnosticCode::curveEndpointMismatch), {}, {},
                         "Curve minimum endpoint does not agree with edge start vertex");
    return false;
}

TEST(BrepBuilderTest, BuildPublishesValidatedCandidatesAndKeepsRefusedOnes) {
    BrepBuilder builder(4, {}, testing::generousLimits());
    const BodyId body = testing::addBox(builder, 1, 1, 1, false);
    const BrepBuildResult built = builder.build();
    ASSERT_NE(built.brep, nullptr);
    EXPECT_TRUE(built.report.valid);
    EXPECT_TRUE(built.brep->indexed());
    EXPECT_NE(built.brep->memo(), nullptr) << "the passing validation travels with the published B-rep";
    EXPECT_EQ(built.brep->findBody(body)->shells.size(), 1u);

    const BrepValidationStageTable failing{nullptr, &failingStage};
    ScopedBrepValidationStages scope(failing);
    BrepBuilder refusedBuilder(4, {}, testing::generousLimits());
    testing::addBox(refusedBuilder, 1, 1, 1, false);
    const BrepBuildResult refused = refusedBuilder.build();
    EXPECT_EQ(refused.brep, nullptr);
    EXPECT_EQ(refused.report.stage, 2);
    ASSERT_EQ(refused.report.diagnostics.size(), 1u);
    EXPECT_EQ(refusedBuilder.brep().storage.faces.size(), 6u) << "the builder keeps its working B-rep";
    EXPECT_TRUE(refusedBuilder.brep().indexed());

    BrepValidationPolicy cancelled;
    cancelled.cancel = [] { return true; };
    BrepBuilder cancelledBuilder(4, std::move(cancelled), testing::generousLimits());
    testing::addBox(cancelledBuilder, 1, 1, 1, false);
    EXPECT_THROW((void)cancelledBuilder.build(), std::runtime_error);
}

struct NormaliserProbe {
    static inline int calls = 0;
    static inline std::shared_ptr<const Brep> replacement;
    static std::shared_ptr<const Brep> normalise(const Brep& working, const BrepValidationPolicy&) {
        ++calls;
        EXPECT_TRUE(working.indexed());
        return replacement;
    }
};

TEST(BrepBuilderTest, SeamsArePlacedOnBuildOnlyWhenAsked) {
    installBrepSeamNormaliser(&NormaliserProbe::normalise);
    NormaliserProbe::calls = 0;
    BrepBuilder plain(4, {}, testing::generousLimits());
    testing::addBox(plain, 1, 1, 1, false);
    ASSERT_NE(plain.build().brep, nullptr);
    EXPECT_EQ(NormaliserProbe::calls, 0);

    BrepBuilder unchanged(4, {}, testing::generousLimits());
    const BodyId body = testing::addBox(unchanged, 1, 1, 1, false);
    unchanged.placeSeamsOnBuild = true;
    const auto kept = unchanged.build().brep;
    EXPECT_EQ(NormaliserProbe::calls, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->findBody(body), nullptr);

    NormaliserProbe::replacement = testing::makeBox(4, 5, 6, 7).brep;
    BrepBuilder rewritten(4, {}, testing::generousLimits());
    testing::addBox(rewritten, 1, 1, 1, false);
    rewritten.placeSeamsOnBuild = true;
    const auto result = rewritten.build().brep;
    ASSERT_NE(result, nullptr);
    double largest = 0.0;
    for (const Vertex& v : result->storage.vertices) largest = std::max(largest, v.position.z());
    EXPECT_EQ(largest, 7.0) << "the normalised B-rep replaced the working one";
    installBrepSeamNormaliser(nullptr);
    NormaliserProbe::replacement.reset();
}

}  // namespace
}  // namespace morvi::topology
