// The freeform engine's last passes on real operands: faces arranged in
// parallel and replayed in face order, the kept regions assembled into a
// validated solid whose volume is measured here independently of the
// kernel, the provenance of every result entity, and the outcomes that are
// no solid.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_boolean_driver.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::FreeformPasses;
using freeform_detail::FreeformPassesScope;
using geometry::Point3;
using geometry::Vector3;
using Op = SolidBooleanOperation;

SolidUnionResult evaluateAssembled(Op operation, const std::vector<SolidUnionOperand>& operands,
                                   std::uint32_t revision = 24) {
    const GeometryRevisionScope scope(revision);
    return evaluateFreeformBoolean(operation, operands, 900, {}, {}, {});
}

// The box [-2, 2] x [-2, 2] x [0, 2] and the cylinder of radius 1 about z
// from z = -1 to 3, through it.
std::vector<SolidUnionOperand> boxAndCylinder() {
    return {testing::operandOf(testing::makeBlock(31, -2, -2, 0, 2, 2, 2), 1),
            testing::operandOf(testing::makeCylinderSolid(32, 1, 4), 2, testing::translation(0, 0, -1))};
}

std::size_t countFacesOn(const Brep& brep, geometry::SurfaceKind kind) {
    return static_cast<std::size_t>(
        std::count_if(brep.storage.faces.begin(), brep.storage.faces.end(),
                      [&](const Face& f) { return brep.findSurface(f.surface)->kind() == kind; }));
}

// Every face, edge and vertex of the result has exactly one provenance
// record, sorted, naming only entities of the operands; every face has one
// origin, on an operand face with a surface of the same kind.
void expectCompleteProvenance(const SolidUnionResult& result, const std::vector<SolidUnionOperand>& operands) {
    ASSERT_TRUE(result.provenanceResolved);
    const Brep& brep = *result.brep;
    const std::vector<EntitySource> all = collectOperandSources(operands);
    const std::set<EntitySource> known(all.begin(), all.end());
    std::set<ResultEntity> expected;
    for (const Face& f : brep.storage.faces) expected.insert(f.id);
    for (const Edge& e : brep.storage.edges) expected.insert(e.id);
    for (const Vertex& v : brep.storage.vertices) expected.insert(v.id);
    std::set<ResultEntity> recorded;
    for (std::size_t k = 0; k < result.entityProvenance.size(); ++k) {
        const EntityProvenance& record = result.entityProvenance[k];
        EXPECT_TRUE(recorded.insert(record.entity).second) << "one record per entity";
        if (k > 0) {
            EXPECT_LT(result.entityProvenance[k - 1].entity, record.entity);
        }
        EXPECT_FALSE(record.sources.empty());
        for (const EntitySource& source : record.sources) EXPECT_TRUE(known.count(source) != 0);
    }
    EXPECT_EQ(recorded, expected);
    ASSERT_EQ(result.faceSources.size(), brep.storage.faces.size());
    for (const ResultFaceSource& origin : result.faceSources) {
        const Face* face = brep.findFace(origin.resultFace);
        ASSERT_NE(face, nullptr);
        const auto operand = std::find_if(operands.begin(), operands.end(),
                                          [&](const SolidUnionOperand& o) { return o.identity == origin.operand; });
        ASSERT_NE(operand, operands.end());
        const Face* source = operand->brep->findFace(origin.sourceFace);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(brep.findSurface(face->surface)->kind(), operand->brep->findSurface(source->surface)->kind());
    }
}

void expectValidSolid(const SolidUnionResult& result) {
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_FALSE(result.definitive);
    EXPECT_EQ(result.message, "Validated native crossing Boolean");
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
}

TEST(FreeformResultAssembly, BoxWithACylinderThroughIt) {
    struct Case {
        Op operation;
        const char* code;
        double volume;
        std::size_t faces;
        std::size_t cylinderFaces;
        std::size_t fromCylinder;
    };
    const std::vector<Case> cases = {
        {Op::subtract, "subtraction_ready", 32.0 - 2.0 * std::numbers::pi, 7, 1, 1},
        {Op::unite, "union_ready", 32.0 + 2.0 * std::numbers::pi, 10, 2, 4},
        {Op::intersect, "intersection_ready", 2.0 * std::numbers::pi, 3, 1, 1},
    };
    const std::vector<SolidUnionOperand> operands = boxAndCylinder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const SolidUnionResult result = evaluateAssembled(c.operation, operands);
        expectValidSolid(result);
        if (!result.brep) continue;
        EXPECT_EQ(result.code, c.code);
        EXPECT_NEAR(testing::trimmedRegionVolume(*result.brep), c.volume, 1e-6 * c.volume);
        EXPECT_EQ(result.brep->storage.faces.size(), c.faces);
        EXPECT_EQ(countFacesOn(*result.brep, geometry::SurfaceKind::cylindrical), c.cylinderFaces);
        EXPECT_EQ(result.brep->storage.bodies.size(), 1u);
        expectCompleteProvenance(result, operands);
        // Cylindrical faces come from the cylinder, and so do the caps of
        // a union; the discs of an intersection are pieces of the box.
        std::size_t fromCylinder = 0;
        for (const ResultFaceSource& origin : result.faceSources) {
            const bool onCylinder =
                result.brep->findSurface(result.brep->findFace(origin.resultFace)->surface)->kind() ==
                geometry::SurfaceKind::cylindrical;
            const bool ofCylinder = origin.operand == operands[1].identity;
            if (onCylinder) {
                EXPECT_TRUE(ofCylinder);
            }
            fromCylinder += ofCylinder ? 1 : 0;
        }
        EXPECT_EQ(fromCylinder, c.fromCylinder);
    }
}

TEST(FreeformResultAssembly, BallInsideABox) {
    const std::vector<SolidUnionOperand> operands = {
        testing::operandOf(testing::makeBlock(41, -2, -2, -2, 2, 2, 2), 1),
        testing::operandOf(testing::makeSphereSolid(42, 1), 2, testing::translation(0.25, -0.5, 0.125))};
    const double ball = 4.0 * std::numbers::pi / 3.0;

    // The ball's sphere becomes a void shell of the box's body.
    const SolidUnionResult cavity = evaluateAssembled(Op::subtract, operands);
    expectValidSolid(cavity);
    ASSERT_NE(cavity.brep, nullptr);
    ASSERT_EQ(cavity.brep->storage.bodies.size(), 1u);
    const Body& body = cavity.brep->storage.bodies.front();
    ASSERT_EQ(body.shells.size(), 2u);
    EXPECT_EQ(cavity.brep->findShell(body.shells[0])->role, ShellRole::outer);
    EXPECT_EQ(cavity.brep->findShell(body.shells[1])->role, ShellRole::inner);
    EXPECT_EQ(cavity.brep->findShell(body.shells[1])->faces.size(), 1u);
    EXPECT_NEAR(testing::fluxVolume(*cavity.brep), 64.0 - ball, 1e-7 * 64.0);
    expectCompleteProvenance(cavity, operands);

    const SolidUnionResult box = evaluateAssembled(Op::unite, operands);
    expectValidSolid(box);
    ASSERT_NE(box.brep, nullptr);
    EXPECT_EQ(box.brep->storage.faces.size(), 6u);
    EXPECT_NEAR(testing::fluxVolume(*box.brep), 64.0, 1e-9 * 64.0);

    const SolidUnionResult core = evaluateAssembled(Op::intersect, operands);
    expectValidSolid(core);
    ASSERT_NE(core.brep, nullptr);
    EXPECT_EQ(core.brep->storage.faces.size(), 1u);
    EXPECT_NEAR(testing::fluxVolume(*core.brep), ball, 1e-7 * ball);
    expectCompleteProvenance(core, operands);
}

// Blocks whose face holds a seam circle of the torus of radii 3 and 1 about
// z: the floor z = 0 holds the outer equator, where the tube angle starts and
// ends (and meets the tube again in the inner equator); the side y = 0 holds
// the meridian where the angle round the axis starts and ends (and the one
// opposite). The engine itself, which never turns operands to try again,
// must take each circle along a seam.
TEST(FreeformResultAssembly, ATorusHalvedOnASeamCircle) {
    const double half = std::numbers::pi * std::numbers::pi * 3;
    struct Case {
        const char* name;
        Op operation;
        std::array<double, 6> block;
        double volume;
        std::size_t faces;
    };
    const std::array<double, 6> above{-8, -8, 0, 8, 8, 2};
    const std::array<double, 6> beside{-8, 0, -2, 8, 8, 2};
    const Case cases[] = {
        {"equator: difference", Op::subtract, above, half, 2},
        {"equator: intersection", Op::intersect, above, half, 2},
        {"equator: union", Op::unite, above, 512 + half, 8},
        {"meridian: difference", Op::subtract, beside, half, 3},
        {"meridian: intersection", Op::intersect, beside, half, 3},
        {"meridian: union", Op::unite, beside, 16 * 8 * 4 + half, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = {
            testing::operandOf(testing::makeTorusSolid(41, 3, 1), 1),
            testing::operandOf(
                testing::makeBlock(42, c.block[0], c.block[1], c.block[2], c.block[3], c.block[4], c.block[5]), 2)};
        const SolidUnionResult result = evaluateAssembled(c.operation, operands);
        expectValidSolid(result);
        ASSERT_NE(result.brep, nullptr);
        EXPECT_EQ(result.brep->storage.faces.size(), c.faces);
        EXPECT_NEAR(testing::trimmedRegionVolume(*result.brep), c.volume, 1e-7 * c.volume);
        expectCompleteProvenance(result, operands);
    }
}

TEST(FreeformResultAssembly, DisjointOperands) {
    const std::vector<SolidUnionOperand> operands = {
        testing::operandOf(testing::makeBlock(51, 0, 0, 0, 2, 2, 2), 1),
        testing::operandOf(testing::makeSphereSolid(52, 1), 2, testing::translation(5, 0, 1))};

    const SolidUnionResult empty = evaluateAssembled(Op::intersect, operands);
    EXPECT_EQ(empty.code, "boolean_empty");
    EXPECT_EQ(empty.message, "Native Boolean result is empty");
    EXPECT_TRUE(empty.definitive);
    EXPECT_TRUE(empty.provenanceResolved);
    EXPECT_EQ(empty.brep, nullptr);

    // Two shells that contain each other nowhere: two bodies.
    const SolidUnionResult both = evaluateAssembled(Op::unite, operands);
    expectValidSolid(both);
    ASSERT_NE(both.brep, nullptr);
    EXPECT_EQ(both.brep->storage.bodies.size(), 2u);
    EXPECT_NEAR(testing::fluxVolume(*both.brep), 8.0 + 4.0 * std::numbers::pi / 3.0, 1e-7 * 12.0);
    expectCompleteProvenance(both, operands);
}

// Three operands at once: the cuts noded where the third block crosses
// them; volumes by inclusion and exclusion of the boxes.
TEST(FreeformResultAssembly, ThreeBlocksAtOnce) {
    const std::vector<SolidUnionOperand> operands = {testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
                                                     testing::blockOperand(2, 1, 1, 1, 3, 3, 3),
                                                     testing::blockOperand(3, 0.5, 1.5, 0.5, 2.5, 2.5, 2.5)};
    // |A| = |B| = 8, |C| = 4, |AB| = 1, |AC| = 1.125, |BC| = 2.25, |ABC| = 0.5.
    const struct {
        Op operation;
        double volume;
    } cases[] = {{Op::unite, 16.125}, {Op::subtract, 6.375}, {Op::intersect, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        const SolidUnionResult result = evaluateAssembled(c.operation, operands);
        expectValidSolid(result);
        ASSERT_NE(result.brep, nullptr);
        EXPECT_NEAR(testing::trimmedRegionVolume(*result.brep), c.volume, 1e-9);
        expectCompleteProvenance(result, operands);
    }
}

// A block with a half-height block against one of its sides: the pair of
// their touching side faces retries its trim events with an exact line in
// place of a fitted p-curve, whose last sample once rounded past the end of
// its domain and threw out of the engine. Volumes by adding the boxes.
TEST(FreeformResultAssembly, ABlockWithAHalfBlockBesideIt) {
    const std::vector<SolidUnionOperand> operands = {testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
                                                     testing::blockOperand(2, 2, 0, 0, 4, 2, 1)};
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "half block first" : "block first");
        const std::vector<SolidUnionOperand> order =
            swapped ? std::vector<SolidUnionOperand>{operands[1], operands[0]} : operands;
        const SolidUnionResult united = evaluateAssembled(Op::unite, order);
        expectValidSolid(united);
        ASSERT_NE(united.brep, nullptr);
        EXPECT_EQ(united.code, "union_ready");
        EXPECT_EQ(united.brep->storage.bodies.size(), 1u);
        EXPECT_NEAR(testing::trimmedRegionVolume(*united.brep), 12.0, 1e-9);
        expectCompleteProvenance(united, order);
        // Touching removes nothing and shares nothing.
        EXPECT_EQ(evaluateAssembled(Op::subtract, order).code, "boolean_no_material_removed");
        EXPECT_EQ(evaluateAssembled(Op::intersect, order).code, "boolean_empty");
    }
}

// A cancellation first seen in the arrangement (stage 3), the region
// selection (4) or the assembly (5) ends the Boolean as cancelled.
TEST(FreeformResultAssembly, CancelledInAnyLateStage) {
    const std::vector<SolidUnionOperand> operands = boxAndCylinder();
    for (const std::uint8_t stage : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{5}}) {
        SCOPED_TRACE(static_cast<int>(stage));
        EvaluationProgress progress;
        kernelContext().progress = &progress;
        std::uint8_t deepest = 0;
        const auto cancel = [&] {
            deepest = std::max(deepest, progress.stage.load());
            return progress.stage.load() >= stage;
        };
        const GeometryRevisionScope scope(24);
        const SolidUnionResult result = evaluateFreeformBoolean(Op::subtract, operands, 900, {}, {}, cancel);
        kernelContext().progress = nullptr;
        EXPECT_EQ(result.code, "union_cancelled");
        EXPECT_FALSE(result.settled());
        EXPECT_EQ(deepest, stage) << "the Boolean stops in the stage it was cancelled in";
    }
}

// Operands never unite into nothing: when a union keeps no region it is the
// engine's failure, while an empty subtraction or intersection is an answer.
TEST(FreeformResultAssembly, AnEmptySelectionIsAnAnswerExceptForAUnion) {
    FreeformPasses passes = freeform_detail::builtInFreeformPasses();
    ASSERT_TRUE(passes.complete());
    // Every face left out of the arrangement, as an entry contact leaves one.
    passes.nodeMultipleOperandCuts = [](Engine& engine) {
        engine.nodeMultipleOperandCuts();
        for (std::size_t i = 0; i < engine.faces.size(); ++i) engine.entryContactDroppedFaces.insert(i);
    };
    const FreeformPassesScope scope(std::move(passes));
    const std::vector<SolidUnionOperand> operands = boxAndCylinder();
    for (const Op operation : {Op::unite, Op::subtract, Op::intersect}) {
        SCOPED_TRACE(static_cast<int>(operation));
        const SolidUnionResult result = evaluateAssembled(operation, operands);
        EXPECT_EQ(result.brep, nullptr);
        if (operation == Op::unite) {
            EXPECT_EQ(result.code, "union_empty");
            EXPECT_FALSE(result.settled()) << "a caller must never replace the bodies with nothing";
        } else {
            EXPECT_EQ(result.code, "boolean_empty");
            EXPECT_TRUE(result.definitive);
        }
    }
}

TEST(FreeformResultAssembly, OutcomesThatAreNoSolid) {
    const testing::PlanarSolid plate =
        testing::makeExtrusion(61, testing::rectangleOutline(-2, -2, 2, 2), 0, 1, {testing::circleOutline(0, 0, 0.5)});
    const testing::PlanarSolid pin = testing::makeExtrusion(62, testing::circleOutline(0, 0, 0.5), -1, 2);
    const std::vector<SolidUnionOperand> pinInHole = {testing::operandOf(plate, 1), testing::operandOf(pin, 2)};
    const std::vector<SolidUnionOperand> standing = {testing::blockOperand(1, 0, 0, 0, 2, 2, 1),
                                                     testing::blockOperand(2, 0.5, 0.5, 1, 1.5, 1.5, 2)};
    const std::vector<SolidUnionOperand> edgeToEdge = {testing::blockOperand(1, 0, 0, 0, 1, 1, 1),
                                                       testing::blockOperand(2, 1, 1, 0, 2, 2, 1)};
    const std::vector<SolidUnionOperand> cornerToCorner = {testing::blockOperand(1, 0, 0, 0, 1, 1, 1),
                                                           testing::blockOperand(2, 1, 1, 1, 2, 2, 2)};
    struct Case {
        const char* name;
        const std::vector<SolidUnionOperand>* operands;
        Op operation;
        std::uint32_t revision;
        const char* code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"tool standing on the base", &standing, Op::subtract, 24, "boolean_no_material_removed",
         "The tool only touches a face of the base and removes no material; reverse it to cut into the body"},
        {"tool standing on the base, early revision", &standing, Op::subtract, 15, "subtraction_ready",
         "Validated native crossing Boolean"},
        {"pin in its hole", &pinInHole, Op::subtract, 24, "boolean_no_material_removed",
         "The tool fits a hole that is already there and removes no material"},
        {"blocks sharing an edge", &edgeToEdge, Op::unite, 24, "boolean_disconnected_result",
         "the parts touch only along an edge and do not make one connected solid"},
        {"blocks sharing an edge, early revision", &edgeToEdge, Op::unite, 17, "union_shared_edge",
         "An edge has 4 face uses where a closed solid needs exactly two"},
        {"blocks sharing a corner", &cornerToCorner, Op::unite, 24, "boolean_disconnected_result",
         "the parts touch only at points or along lines and do not make one connected solid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SolidUnionResult result = evaluateAssembled(c.operation, *c.operands, c.revision);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.definitive);
        if (result.code == std::string("subtraction_ready")) {
            ASSERT_NE(result.brep, nullptr);
            EXPECT_NEAR(testing::trimmedRegionVolume(*result.brep), 4.0, 1e-9);
        } else {
            EXPECT_EQ(result.brep, nullptr);
            EXPECT_FALSE(result.provenanceResolved);
        }
    }
}

// An engine taken through every pass before the arrangement, by hand.
std::unique_ptr<Engine> engineBeforeArrangement(const std::vector<SolidUnionOperand>& operands, Op operation,
                                                SolidUnionLimits limits = {}) {
    std::unique_ptr<Engine> engine = testing::makeEngine(limits, {}, operation);
    engine->prepare(operands);
    testing::runFreeformContactStages(*engine);
    engine->run([&](const freeform_detail::PairIntersection& pair) { engine->addSharedCuts(pair); });
    engine->nodeMultipleOperandCuts();
    return engine;
}

std::string arrangementPrint(const Engine::Arrangement& arrangement) {
    std::ostringstream out;
    out.precision(17);
    for (const Engine::ArrangedRegion& r : arrangement.regions) {
        out << r.face << ' ' << r.region << ' ' << r.faceId.value() << ' ' << r.surface.value() << ' ' << r.witness.u
            << ' ' << r.witness.v << ':';
        for (const FaceArrangementLoop& b : r.boundaries)
            for (const FaceArrangementLoopEdge& e : b.edges)
                out << ' ' << e.identity[1] << '/' << e.identity[3] << '/' << e.fromOccurrence << '>' << e.toOccurrence;
        out << '\n';
    }
    for (const auto& [region, kept] : arrangement.contactDecisions) out << region << '=' << kept << '\n';
    return out.str();
}

std::string resultPrint(const SolidUnionResult& result) {
    std::ostringstream out;
    out << result.code << '\n';
    if (!result.brep) return out.str();
    for (const Face& f : result.brep->storage.faces) out << 'f' << f.id.value() << ' ' << f.surface.value() << '\n';
    for (const Edge& e : result.brep->storage.edges) out << 'e' << e.id.value() << ' ' << e.curve.value() << '\n';
    for (const EntityProvenance& p : result.entityProvenance)
        out << identityOf(p.entity).value << ' ' << p.sources.size();
    return out.str();
}

TEST(FreeformFaceArrangement, RegionsAreNumberedAcrossFacesAndWrittenAsFaces) {
    const GeometryRevisionScope scope(24);
    std::unique_ptr<Engine> engine = engineBeforeArrangement(boxAndCylinder(), Op::subtract);
    EvaluationProgress progress;
    kernelContext().progress = &progress;
    engine->progress = &progress;
    const Engine::Arrangement arrangement = engine->arrange();
    kernelContext().progress = nullptr;
    EXPECT_EQ(progress.stage.load(), 3);
    EXPECT_EQ(progress.total.load(), engine->faces.size());
    EXPECT_EQ(progress.completed.load(), engine->faces.size());
    ASSERT_FALSE(arrangement.regions.empty());
    std::set<std::size_t> facesWithRegions;
    std::set<SurfaceId> surfaces;
    for (std::size_t k = 0; k < arrangement.regions.size(); ++k) {
        const Engine::ArrangedRegion& r = arrangement.regions[k];
        EXPECT_EQ(r.region, k + 1);
        if (k > 0) {
            EXPECT_GE(r.face, arrangement.regions[k - 1].face) << "regions come in face order";
        }
        facesWithRegions.insert(r.face);
        EXPECT_TRUE(surfaces.insert(r.surface).second) << "every region has a surface of its own";
        EXPECT_NE(r.surface, engine->faces[r.face].surface);
        const Face* face = arrangement.brep->findFace(r.faceId);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->surface, r.surface);
        EXPECT_EQ(face->bounds.size(), r.boundaries.size());
        // Every trim refers to a p-curve of the region's own surface.
        for (const FaceArrangementLoop& boundary : r.boundaries) {
            for (const FaceArrangementLoopEdge& trim : boundary.edges) {
                const PCurve* pcurve = arrangement.brep->findPCurve(PCurveId(trim.identity[2], trim.identity[3]));
                ASSERT_NE(pcurve, nullptr);
                EXPECT_EQ(pcurve->surface, r.surface);
                EXPECT_EQ(pcurve->edge, EdgeId(trim.identity[0], trim.identity[1]));
            }
        }
    }
    // Every face of both operands is arranged; the box's top and bottom
    // are split in two, the cylinder's side in three.
    EXPECT_EQ(facesWithRegions.size(), engine->faces.size());
    EXPECT_EQ(arrangement.regions.size(), engine->faces.size() + 4);
}

// The replay takes each worker's answer only as a sequential run would have
// computed it, so neither the arrangement, nor the work it charged, nor the
// assembled result depends on the number of threads. Under a tight budget
// (far below the per-face cap) the replay recomputes faces on the calling
// thread; too tight a budget fails alike on every thread count.
TEST(FreeformFaceArrangement, OutcomeDoesNotDependOnTheThreadCount) {
    const std::vector<SolidUnionOperand> operands = boxAndCylinder();
    std::string unlimited;
    for (const std::uint64_t budget : {std::uint64_t{4000000}, std::uint64_t{6000}, std::uint64_t{2500}}) {
        SCOPED_TRACE(budget);
        SolidUnionLimits limits;
        limits.maxWork = budget;
        std::string reference;
        std::uint64_t referenceWork = 0;
        for (const std::uint64_t threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            const geometry::ParallelHardwareThreadsScope hardware(threads);
            const GeometryRevisionScope scope(24);
            std::unique_ptr<Engine> engine = engineBeforeArrangement(operands, Op::unite, limits);
            std::string print;
            try {
                print = arrangementPrint(engine->arrange());
            } catch (const Failure& failure) {
                print = failure.code + (engine->budgetExceeded.load() ? " with the budget spent" : "");
            }
            if (budget == 4000000) print += resultPrint(evaluateAssembled(Op::unite, operands));
            if (threads == 1) {
                reference = print;
                referenceWork = engine->workUsed.load();
                continue;
            }
            EXPECT_EQ(print, reference);
            EXPECT_EQ(engine->workUsed.load(), referenceWork);
        }
        if (budget == 4000000) {
            unlimited = reference.substr(0, reference.find("union_ready"));
        } else if (budget == 6000) {
            EXPECT_EQ(reference, unlimited) << "a budget that suffices changes nothing";
        } else {
            EXPECT_TRUE(reference.ends_with(" with the budget spent")) << reference;
        }
    }
}

TEST(FreeformFaceArrangement, PoleTrimsCollapseIntoOneVertex) {
    std::unique_ptr<Engine> engine = testing::makeEngine();
    const EdgeId pole(7, 100);
    engine->poleEdges.insert(pole);
    auto trim = [](EdgeId edge, std::uint64_t from, std::uint64_t to) {
        return FaceArrangementLoopEdge{{edge.namespaceWord(), edge.value(), 7, 1000 + edge.value()}, true, from, to};
    };
    // Around a pole: a meridian up, the pole, the meridian down again.
    FaceArrangementLoop boundary{0, true, {trim(EdgeId(7, 1), 5, 9), trim(pole, 9, 4), trim(EdgeId(7, 2), 4, 5)}};
    engine->collapsePoleTrims(boundary);
    ASSERT_EQ(boundary.edges.size(), 2u);
    EXPECT_EQ(boundary.edges[0].identity[1], 1u);
    EXPECT_EQ(boundary.edges[0].toOccurrence, 4u) << "the larger end joins the smaller";
    EXPECT_EQ(boundary.edges[1].fromOccurrence, 4u);
    EXPECT_EQ(boundary.edges[1].toOccurrence, 5u);

    FaceArrangementLoop onlyPole{0, true, {trim(pole, 3, 3)}};
    try {
        engine->collapsePoleTrims(onlyPole);
        ADD_FAILURE() << "a boundary of pole trims alone must fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_pole_region");
    }
}

// Without a geometry revision the regions of a face keep its surface and the
// p-curves the preparation made, numbered by their use in the boundaries.
TEST(FreeformFaceArrangement, WithoutARevisionRegionsShareTheirFacesGeometry) {
    const std::vector<SolidUnionOperand> operands = {testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
                                                     testing::blockOperand(2, 1, 1, 1, 3, 3, 3)};
    {
        const GeometryRevisionScope scope(0);
        std::unique_ptr<Engine> engine = engineBeforeArrangement(operands, Op::unite);
        const Engine::Arrangement arrangement = engine->arrange();
        ASSERT_GT(arrangement.regions.size(), engine->faces.size()) << "the faces that cross are split";
        for (const Engine::ArrangedRegion& r : arrangement.regions) {
            EXPECT_EQ(r.surface, engine->faces[r.face].surface);
            for (const FaceArrangementLoop& boundary : r.boundaries) {
                for (const FaceArrangementLoopEdge& trim : boundary.edges) {
                    const PCurve* pcurve = arrangement.brep->findPCurve(PCurveId(trim.identity[2], trim.identity[3]));
                    ASSERT_NE(pcurve, nullptr);
                    EXPECT_EQ(pcurve->surface, r.surface);
                    EXPECT_EQ(pcurve->occurrence, 0u) << "no boundary of a block face uses an edge twice";
                }
            }
        }
    }
    const struct {
        Op operation;
        double volume;
    } cases[] = {{Op::unite, 15.0}, {Op::subtract, 7.0}, {Op::intersect, 1.0}};
    for (const auto& c : cases) {
        const SolidUnionResult result = evaluateAssembled(c.operation, operands, 0);
        expectValidSolid(result);
        ASSERT_NE(result.brep, nullptr);
        EXPECT_NEAR(testing::trimmedRegionVolume(*result.brep), c.volume, 1e-9);
        expectCompleteProvenance(result, operands);
    }
}

}  // namespace
}  // namespace morvi::topology
