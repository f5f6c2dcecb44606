#include "topology/copy/native_body_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/copy/copy_test_support.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_pcurve.h"

namespace morvi::topology {
namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Transform3;
using testing::buildCopy;
using testing::operandOf;

using testing::plentyOfBudget;

// Units of a box copy: the start, one shell and six faces visited, six kept
// faces, six bounds, six loops, 24 uses and 12 edges collected; 12 lines and
// 6 planes, 8 vertices and 12 edges created; 24 uses, 6 loops, 6 bounds,
// 6 faces and the shell.
constexpr std::uint64_t boxCopyUnits = 1 + 1 + 6 + 6 + 6 + 6 + 24 + 12 + 12 + 6 + 8 + 12 + 24 + 6 + 6 + 6 + 1;

TEST(NativeBodyCopyTest, IdentityCopyKeepsEverythingAndListsProvenanceInOrder) {
    const auto box = testing::makeBox(7, 2, 3, 4, true);
    const auto built = buildCopy(
        [&](BrepBuilder& b) { return appendNativeBody(b, operandOf(box.brep, box.body), false, plentyOfBudget, {}); });
    const Brep& copy = *built.brep;
    EXPECT_EQ(built.copy.workUnits, boxCopyUnits);
    ASSERT_EQ(built.copy.shells.size(), 1u);
    EXPECT_EQ(copy.storage.faces.size(), 6u);
    EXPECT_EQ(copy.storage.edges.size(), 12u);
    EXPECT_EQ(copy.storage.vertices.size(), 8u);

    ASSERT_EQ(built.copy.entities.size(), 8u + 12u + 6u);
    for (std::size_t i = 0; i < built.copy.entities.size(); ++i) {
        const NativeEntityCopy& entry = built.copy.entities[i];
        const auto expectedKind = i < 8    ? OperandEntityKind::vertex
                                  : i < 20 ? OperandEntityKind::edge
                                           : OperandEntityKind::face;
        EXPECT_EQ(entry.kind, expectedKind);
        ASSERT_EQ(entry.sources.size(), 1u);
        EXPECT_EQ(entry.sources[0].operand, (IdentityWords{77, 5}));
        EXPECT_EQ(entry.sources[0].kind, expectedKind);
        EXPECT_TRUE(entry.sameOrientation);
        if (i > 0 && built.copy.entities[i - 1].kind == entry.kind) {
            EXPECT_LT(built.copy.entities[i - 1].sources[0].entity, entry.sources[0].entity) << "ascending sources";
        }
    }
    for (const NativeEntityCopy& entry : built.copy.entities) {
        if (entry.kind != OperandEntityKind::vertex) continue;
        const Vertex* source =
            box.brep->findVertex(VertexId(entry.sources[0].entity.namespaceWord, entry.sources[0].entity.value));
        const Vertex* target = copy.findVertex(VertexId(entry.id.namespaceWord, entry.id.value));
        ASSERT_TRUE(source && target);
        EXPECT_EQ(source->position, target->position);
        EXPECT_EQ(source->stepInstance, target->stepInstance);
        EXPECT_TRUE(target->stepInstance.has_value());
    }
    ASSERT_EQ(built.copy.faces.size(), 6u);
    for (const NativeFaceCopy& face : built.copy.faces) {
        const Face* source = box.brep->findFace(face.source);
        const Face* target = copy.findFace(face.face);
        ASSERT_TRUE(source && target);
        EXPECT_EQ(source->sameSense, target->sameSense);
        EXPECT_EQ(source->stepInstance, target->stepInstance);
        const Loop* sourceLoop = box.brep->findLoop(box.brep->findFaceBound(source->bounds[0])->loop);
        const Loop* targetLoop = copy.findLoop(copy.findFaceBound(target->bounds[0])->loop);
        ASSERT_EQ(sourceLoop->edgeUses.size(), targetLoop->edgeUses.size());
        for (std::size_t k = 0; k < sourceLoop->edgeUses.size(); ++k) {
            EXPECT_EQ(box.brep->findEdgeUse(sourceLoop->edgeUses[k])->orientation,
                      copy.findEdgeUse(targetLoop->edgeUses[k])->orientation);
        }
    }
    EXPECT_TRUE(std::is_sorted(built.copy.faces.begin(), built.copy.faces.end(),
                               [](const auto& a, const auto& b) { return a.source < b.source; }));
    EXPECT_EQ(copy.findShell(built.copy.shells[0])->stepInstance, box.brep->findShell(box.shell)->stepInstance);
}

TEST(NativeBodyCopyTest, PlacementMovesGeometryAndMustBeRigid) {
    const auto box = testing::makeBox();
    const double c = std::cos(0.3), s = std::sin(0.3);
    const Transform3 turn = Transform3::fromMatrix({c, -s, 0, 10, s, c, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1});
    const auto placed = buildCopy([&](BrepBuilder& b) {
        return appendNativeBody(b, operandOf(box.brep, box.body, turn), false, plentyOfBudget, {});
    });
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& entry = placed.copy.entities[i];
        const Point3 source =
            box.brep->findVertex(VertexId(entry.sources[0].entity.namespaceWord, entry.sources[0].entity.value))
                ->position;
        const Point3 target = placed.brep->findVertex(VertexId(entry.id.namespaceWord, entry.id.value))->position;
        EXPECT_NEAR((target - turn.applyToPoint(source)).length(), 0.0, 1e-12);
    }

    struct Case {
        const char* name;
        std::array<double, 16> matrix;
        bool accepted;
    };
    const double e = 1e-11;  // orthonormal within 1e-10
    const Case cases[] = {
        {"scale 1 + 2e-10 on x", {1 + 2e-10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
        {"scale 0.5", {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1}, false},
        {"shear", {1, 1e-9, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
        {"nearly orthonormal rotation", {1, e, 0, 3, -e, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
        {"translation only", {1, 0, 0, -7, 0, 1, 0, 2, 0, 0, 1, 1e6, 0, 0, 0, 1}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BrepBuilder builder(3, {}, standardBrepLimits());
        const SolidUnionOperand operand = operandOf(box.brep, box.body, Transform3::fromMatrix(k.matrix));
        if (k.accepted) {
            EXPECT_NO_THROW((void)appendNativeBody(builder, operand, false, plentyOfBudget, {}));
            continue;
        }
        try {
            (void)appendNativeBody(builder, operand, false, plentyOfBudget, {});
            ADD_FAILURE() << "placement accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Native body copy requires a proper rigid placement");
        }
        EXPECT_TRUE(builder.brep().storage.vertices.empty()) << "refused before anything was created";
    }
    // A reflection cannot even be a placement.
    EXPECT_THROW(Transform3::fromMatrix({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), std::invalid_argument);
}

TEST(NativeBodyCopyTest, BudgetAndCancellationStopTheCopyWithTheirCodes) {
    const auto box = testing::makeBox();
    const SolidUnionOperand operand = operandOf(box.brep, box.body);
    {
        BrepBuilder builder(3, {}, standardBrepLimits());
        EXPECT_EQ(appendNativeBody(builder, operand, false, boxCopyUnits, {}).workUnits, boxCopyUnits);
    }
    auto codeOf = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const NativeBodyCopyError& error) {
            return error.code + ": " + error.what();
        } catch (const std::invalid_argument& error) {
            return std::string("invalid: ") + error.what();
        }
        return "no error";
    };
    BrepBuilder builder(3, {}, standardBrepLimits());
    EXPECT_EQ(codeOf([&] { (void)appendNativeBody(builder, operand, false, boxCopyUnits - 1, {}); }),
              "union_budget: Native body copy budget exceeded");
    EXPECT_EQ(codeOf([&] { (void)appendNativeBody(builder, operand, false, 0, {}); }),
              "union_budget: Native body copy budget exceeded");
    int polls = 0;
    EXPECT_EQ(
        codeOf([&] { (void)appendNativeBody(builder, operand, false, plentyOfBudget, [&] { return ++polls > 40; }); }),
        "union_cancelled: Native body copy cancelled");
    EXPECT_EQ(polls, 41) << "polled before every charge";

    SolidUnionOperand missing = operand;
    missing.body = BodyId(7, 9999);
    SolidUnionOperand empty = operand;
    empty.brep.reset();
    EXPECT_EQ(codeOf([&] { (void)appendNativeBody(builder, missing, false, plentyOfBudget, [] { return true; }); }),
              "union_cancelled: Native body copy cancelled")
        << "cancellation is reported before the missing body";
    EXPECT_EQ(codeOf([&] { (void)appendNativeBody(builder, missing, false, plentyOfBudget, {}); }),
              "invalid: Missing native body");
    EXPECT_EQ(codeOf([&] { (void)appendNativeBody(builder, empty, false, plentyOfBudget, {}); }),
              "invalid: Missing native body");
    EXPECT_EQ(codeOf([&] { (void)appendNativeBody(builder, empty, false, 0, {}); }),
              "union_budget: Native body copy budget exceeded");
}

// Spline geometry is charged by size: a curve its control points and then
// its distinct knot values (a trimmed curve those of its spline basis), a
// surface the length of each control-net row.
TEST(NativeBodyCopyTest, SplineGeometryIsChargedBySize) {
    BrepBuilder source(5, {}, standardBrepLimits());
    const VertexId a = source.addVertex(Point3(0, 0, 0));
    const VertexId b = source.addVertex(Point3(3, 0, 0));
    const std::vector<Point3> points{Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 1, 0), Point3(3, 0, 0)};
    const CurveId spline = source.addBSplineCurve(2, points, {0, 0.5, 1}, {3, 1, 3}, false, false);
    const CurveId trimmed = source.addTrimmedCurve(
        geometry::BSplineCurve(CurveId(5, 99), 2, points, {0, 0.5, 1}, {3, 1, 3}, false, false), {0, 1}, false);
    const EdgeId there = source.addEdge(spline, a, b);
    const EdgeId back = source.addEdge(trimmed, b, a);
    const SurfaceId surface = source.addBSplineSurface(
        1, 2,
        {{Point3(0, 0, 0), Point3(0, 1, 1), Point3(0, 2, 0)}, {Point3(3, 0, 0), Point3(3, 1, 1), Point3(3, 2, 0)}},
        {0, 1}, {2, 2}, {0, 1}, {3, 3}, false, false, false, false);
    const LoopId loop = source.addLoop({source.addEdgeUse(there, true), source.addEdgeUse(back, true)});
    const FaceId face = source.addFace(surface, {source.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    const BodyId body = source.addBody({source.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    ASSERT_TRUE(source.diagnostics().empty());
    const auto brep = makeBrep(source.brep().storage);

    // Collection 10; curves (1 + 4 + 3) twice; surface 1 + 3 + 3; two
    // vertices, two edges, two uses, a loop, a bound, a face and a shell.
    const std::uint64_t units = 10 + 2 * 8 + 7 + 2 + 2 + 2 + 1 + 1 + 1 + 1;
    BrepBuilder exact(3, {}, standardBrepLimits());
    EXPECT_EQ(appendNativeBody(exact, operandOf(brep, body), false, units, {}).workUnits, units);
    BrepBuilder shortOne(3, {}, standardBrepLimits());
    EXPECT_THROW((void)appendNativeBody(shortOne, operandOf(brep, body), false, units - 1, {}), NativeBodyCopyError);
}

TEST(NativeBodyCopyTest, FaceFiltersAndEmptyShellsCopyOnlyWhatIsKept) {
    BrepBuilder source(5, {}, standardBrepLimits());
    const ShellId emptyShell = source.addShell({}, std::nullopt, ShellRole::outer, true);
    const BodyId emptyBody = source.addBody({emptyShell}, false);
    const auto emptyBrep = makeBrep(source.brep().storage);
    ASSERT_NE(emptyBrep, nullptr);
    {
        BrepBuilder builder(3, {}, standardBrepLimits());
        const NativeBodyCopy copy =
            appendNativeBody(builder, operandOf(emptyBrep, emptyBody), false, plentyOfBudget, {});
        EXPECT_EQ(copy.workUnits, 3u);
        EXPECT_TRUE(copy.shells.empty() && copy.faces.empty() && copy.entities.empty());
    }

    const auto box = testing::makeBox();
    {
        BrepBuilder builder(3, {}, standardBrepLimits());
        const NativeBodyCopy none =
            appendNativeBodyFaces(builder, operandOf(box.brep, box.body), {FaceId(7, 99999)}, plentyOfBudget, {});
        EXPECT_TRUE(none.shells.empty());
        EXPECT_TRUE(builder.brep().storage.faces.empty());
    }
    // The bottom (z = 0) and front (y = 0) faces share the edge from vertex 0
    // to vertex 1.
    const auto& faces = box.brep->findShell(box.shell)->faces;
    const std::set<FaceId> two{faces[0], faces[2]};
    const auto partial = buildCopy(
        [&](BrepBuilder& b) {
            return appendNativeBodyFaces(b, operandOf(box.brep, box.body), two, plentyOfBudget, {});
        },
        false, testing::CopyPublication::unchecked);
    EXPECT_EQ(partial.brep->storage.faces.size(), 2u);
    EXPECT_EQ(partial.brep->storage.edges.size(), 7u) << "the shared edge is copied once";
    EXPECT_EQ(partial.brep->storage.vertices.size(), 6u);
    ASSERT_EQ(partial.copy.faces.size(), 2u);
    EXPECT_EQ(partial.copy.faces[0].source, faces[0]);
}

// A flipped copy inverts the body: senses, loops, orientations and shell
// roles; a second flip restores the source's values.
TEST(NativeBodyCopyTest, FlippingInvertsTheBodyAndFlippingTwiceRestoresIt) {
    const auto box = testing::makeBox();
    // Alone, an inverted solid has no outer shell; it is published as a sheet.
    const auto once = buildCopy(
        [&](BrepBuilder& b) { return appendNativeBody(b, operandOf(box.brep, box.body), true, plentyOfBudget, {}); },
        false);
    const auto twice = buildCopy(
        [&](BrepBuilder& b) { return appendNativeBody(b, operandOf(once.brep, once.body), true, plentyOfBudget, {}); });
    EXPECT_EQ(once.brep->findShell(once.copy.shells[0])->role, ShellRole::inner);
    EXPECT_EQ(twice.brep->findShell(twice.copy.shells[0])->role, ShellRole::outer);
    for (const NativeEntityCopy& entry : once.copy.entities) {
        if (entry.kind == OperandEntityKind::face) {
            EXPECT_FALSE(entry.sameOrientation);
        }
    }

    auto loopOf = [](const Brep& brep, const FaceId& face) {
        std::vector<std::pair<EdgeId, bool>> uses;
        for (const EdgeUseId& id : brep.findLoop(brep.findFaceBound(brep.findFace(face)->bounds[0])->loop)->edgeUses)
            uses.emplace_back(brep.findEdgeUse(id)->edge, brep.findEdgeUse(id)->orientation);
        return uses;
    };
    for (std::size_t f = 0; f < 6; ++f) {
        const FaceId source = once.copy.faces[f].source;
        const FaceId flipped = once.copy.faces[f].face;
        const FaceId restored = twice.copy.faces[f].face;
        EXPECT_FALSE(once.brep->findFace(flipped)->sameSense);
        EXPECT_TRUE(twice.brep->findFace(restored)->sameSense);
        const auto original = loopOf(*box.brep, source);
        const auto reversed = loopOf(*once.brep, flipped);
        const auto back = loopOf(*twice.brep, restored);
        ASSERT_EQ(original.size(), reversed.size());
        for (std::size_t k = 0; k < original.size(); ++k) {
            EXPECT_NE(original[k].second, reversed[original.size() - 1 - k].second);
            EXPECT_EQ(original[k].second, back[k].second);
        }
    }
}

// Each use of a seam edge must keep its own p-curve: a copy that reverses the
// loops renumbers the seam's occurrences the other way round. Every copy here
// is published through the kernel's validation, which refuses a band whose
// seam uses took each other's p-curves.
TEST(NativeBodyCopyTest, SeamUsesKeepTheirPCurvesInFlippedAndMirroredCopies) {
    const auto cylinder = testing::makeClosedCylinder();
    testing::expectClosedParameterLoops(*cylinder.brep, cylinder.band);
    const SolidUnionOperand operand = operandOf(cylinder.brep, cylinder.body);

    const auto flipped =
        buildCopy([&](BrepBuilder& b) { return appendNativeBody(b, operand, true, plentyOfBudget, {}); }, false);
    const auto mirrored = buildCopy([&](BrepBuilder& b) {
        return appendMirroredNativeBody(b, operand, Point3(0, 0, 0), Direction3(0, 1, 0), plentyOfBudget, {});
    });
    const auto flippedBack = buildCopy([&](BrepBuilder& b) {
        return appendNativeBody(b, operandOf(flipped.brep, flipped.body), true, plentyOfBudget, {});
    });
    for (const auto* built : {&flipped, &mirrored, &flippedBack}) {
        for (const NativeFaceCopy& face : built->copy.faces) {
            if (face.source == cylinder.band) testing::expectClosedParameterLoops(*built->brep, face.face);
        }
    }

    auto seamPCurveU = [](const Brep& brep, std::uint64_t occurrence) {
        for (const PCurve& p : brep.storage.pCurves) {
            const auto& curve = brep.findCurve(brep.findEdge(p.edge)->curve);
            if (curve->kind() == geometry::CurveKind::straightLine && p.occurrence == occurrence)
                return p.curve.evaluate(p.curve.domain().lower).point.u;
        }
        return -1.0;
    };
    const double twoPi = 2 * std::numbers::pi;
    EXPECT_EQ(seamPCurveU(*cylinder.brep, 0), twoPi);
    EXPECT_EQ(seamPCurveU(*flipped.brep, 0), 0.0) << "flipped: occurrences reversed";
    EXPECT_NEAR(seamPCurveU(*mirrored.brep, 0), twoPi, 1e-12) << "mirrored: reflected and reversed";
    EXPECT_NEAR(seamPCurveU(*mirrored.brep, 1), 0.0, 1e-12);

    // The mirror keeps the cylinder face's sense and inverts the planar caps'.
    for (const NativeFaceCopy& face : mirrored.copy.faces) {
        const bool onCylinder = face.source == cylinder.band;
        EXPECT_EQ(mirrored.brep->findFace(face.face)->sameSense, onCylinder) << "source face " << face.source.value();
    }
    EXPECT_EQ(mirrored.brep->findShell(mirrored.copy.shells[0])->role, ShellRole::outer);
}

// The sphere's loop runs up and down its seam, meeting at the poles: the
// copy's use at the mirrored position of each source use carries that use's
// p-curve (reflected in u by the mirror).
TEST(NativeBodyCopyTest, SphereSeamUsesKeepTheirPCurves) {
    const auto sphere = testing::makeSphere();
    const BodyId body = sphere->storage.bodies.front().id;
    const SolidUnionOperand operand = operandOf(sphere, body);
    const auto unchecked = testing::CopyPublication::unchecked;
    const auto flipped = buildCopy(
        [&](BrepBuilder& b) { return appendNativeBody(b, operand, true, plentyOfBudget, {}); }, true, unchecked);
    const auto mirrored = buildCopy(
        [&](BrepBuilder& b) {
            return appendMirroredNativeBody(b, operand, Point3(1, 0, 0), Direction3(1, 1, 0), plentyOfBudget, {});
        },
        true, unchecked);
    const auto source = testing::usePCurveStarts(*sphere, sphere->storage.faces[0].id);
    ASSERT_EQ(source.size(), 2u);
    const double twoPi = 2 * std::numbers::pi;
    for (const auto* built : {&flipped, &mirrored}) {
        ASSERT_EQ(built->copy.faces.size(), 1u);
        const auto copy = testing::usePCurveStarts(*built->brep, built->copy.faces[0].face);
        ASSERT_EQ(copy.size(), 2u);
        const bool reflected = built == &mirrored;
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& own = source[k];
            const auto& kept = copy[1 - k];
            EXPECT_NEAR(kept.u, reflected ? twoPi - own.u : own.u, 1e-12) << "use " << k;
            EXPECT_NEAR(kept.v, own.v, 1e-12);
        }
    }
    EXPECT_TRUE(mirrored.brep->storage.faces[0].sameSense) << "a mirrored sphere keeps its sense";
    EXPECT_FALSE(flipped.brep->storage.faces[0].sameSense);
}

}  // namespace
}  // namespace morvi::topology
