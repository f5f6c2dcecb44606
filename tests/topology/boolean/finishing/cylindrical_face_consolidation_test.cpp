// Cylindrical face consolidation through the Boolean entry: the bands and
// quarter pieces the prismatic engine leaves on one cylinder come back as one
// face, validated, with the exact volume, and traced to the operand faces;
// the pass's stops and refusals are coded results.

#include "topology/boolean/finishing/cylindrical_face_consolidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <set>
#include <variant>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/finishing/finishing_cases.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

std::size_t cylindricalFaceCount(const Brep& brep) {
    return static_cast<std::size_t>(std::count_if(
        brep.storage.faces.begin(), brep.storage.faces.end(),
        [&](const Face& f) { return brep.findSurface(f.surface)->kind() == geometry::SurfaceKind::cylindrical; }));
}

SolidUnionResult withoutCylindricalMerge(const FinishingCase& c) {
    SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
    canonicalization.mergeCylindricalFaces = false;
    return runFinishingCase(c, canonicalization);
}

TEST(CylindricalFaceConsolidation, HoleCutInFiftyBandsMergesBackIntoOneWall) {
    const FinishingCase c = boredByStackedPosts(50);
    const SolidUnionResult split = withoutCylindricalMerge(c);
    ASSERT_NE(split.brep, nullptr) << split.code << ": " << split.message;
    EXPECT_GE(cylindricalFaceCount(*split.brep), 50u);
    const SolidUnionResult result = runFinishingCase(c);
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    for (const auto& skipped : result.skippedFinishing) ADD_FAILURE() << skipped.pass << ": " << skipped.message;
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_EQ(result.brep->storage.faces.size(), c.mergedFaces);
    EXPECT_EQ(cylindricalFaceCount(*result.brep), 1u);
    EXPECT_NEAR(prismaticBrepVolume(*result.brep), c.volume, 1e-9 * c.volume);

    // The wall names every operand face the pieces it replaced came from.
    const Brep& out = *result.brep;
    auto isWall = [](const Brep& brep, const FaceId& id) {
        return brep.findSurface(brep.findFace(id)->surface)->kind() == geometry::SurfaceKind::cylindrical;
    };
    std::set<std::pair<IdentityWords, FaceId>> wallSources;
    std::set<std::pair<IdentityWords, FaceId>> pieceSources;
    for (const ResultFaceSource& source : result.faceSources)
        if (isWall(out, source.resultFace)) wallSources.insert({source.operand, source.sourceFace});
    for (const ResultFaceSource& source : split.faceSources)
        if (isWall(*split.brep, source.resultFace)) pieceSources.insert({source.operand, source.sourceFace});
    EXPECT_FALSE(wallSources.empty());
    EXPECT_EQ(wallSources, pieceSources);
    const auto wallMerge = std::find_if(result.faceMerges.begin(), result.faceMerges.end(),
                                        [&](const EntityMerge& m) { return isWall(out, std::get<FaceId>(m.merged)); });
    ASSERT_NE(wallMerge, result.faceMerges.end());
    EXPECT_EQ(wallMerge->replaced.size(), cylindricalFaceCount(*split.brep));
}

TEST(CylindricalFaceConsolidation, StopsAndRefusalsAreCodedAndAFailedMergeKeepsItsInputFromRevision17) {
    const SolidUnionResult split = withoutCylindricalMerge(boredByStackedPosts(3));
    ASSERT_NE(split.brep, nullptr);
    const CylindricalMergeFlags flags{true, true, true, true, true};
    auto run = [&](SolidUnionResult input, SolidUnionLimits limits, std::function<bool()> cancel) {
        return consolidateCylindricalFaces(std::move(input), {}, limits, std::move(cancel), flags);
    };
    const GeometryRevisionScope newest(geometry::kNewestGeometryRevision);
    EXPECT_EQ(run(split, {}, [] { return true; }).code, "union_cancelled");
    SolidUnionLimits none;
    none.maxWork = 0;
    const SolidUnionResult spent = run(split, none, {});
    EXPECT_EQ(spent.code, "union_budget");
    EXPECT_EQ(spent.message, "Cylindrical face consolidation exceeded its work budget");

    BrepStorage mixed = split.brep->storage;
    const FaceId old = mixed.faces.front().id;
    const FaceId renamed(77, old.value());
    mixed.faces.front().id = renamed;
    for (Shell& shell : mixed.shells) std::replace(shell.faces.begin(), shell.faces.end(), old, renamed);
    SolidUnionResult twoNamespaces = split;
    twoNamespaces.brep = makeBrep(std::move(mixed));
    EXPECT_EQ(run(twoNamespaces, {}, {}).brep, twoNamespaces.brep);
    const GeometryRevisionScope older(16);
    const SolidUnionResult refused = run(twoNamespaces, {}, {});
    EXPECT_EQ(refused.code, "union_cylindrical_consolidation");
    EXPECT_EQ(refused.message, "Cylindrical consolidation requires one result ID namespace");
}

TEST(CylindricalFaceConsolidation, PeriodicPCurvesClampOntoTheSeamOnlyWithinTheTolerance) {
    const double turn = 2 * std::numbers::pi;
    auto spline = [](double first, double last) {
        return geometry::ParametricCurve(geometry::ParameterBSplineCurve(2, {{first, 0.0}, {1.0, 0.5}, {last, 1.0}},
                                                                         {0.0, 1.0}, {3, 3}, false, false));
    };
    const geometry::ParametricCurve moved = clampPeriodicPCurve(spline(-1e-7, turn + 5e-8), 1e-6);
    const auto& clamped = std::get<geometry::ParameterBSplineCurve>(moved.value());
    EXPECT_EQ(clamped.controlPoints().front().u, 0.0);
    EXPECT_EQ(clamped.controlPoints()[1].u, 1.0);
    EXPECT_EQ(clamped.controlPoints().back().u, turn);
    EXPECT_EQ(clamped.controlPoints().back().v, 1.0);
    // One point beyond the band leaves the whole curve alone; so does a line.
    EXPECT_EQ(clampPeriodicPCurve(spline(-1e-7, turn + 1e-3), 1e-6), spline(-1e-7, turn + 1e-3));
    const geometry::ParametricCurve line = geometry::ParameterLine({-1e-7, 0}, {1, 0}, {0, 1});
    EXPECT_EQ(clampPeriodicPCurve(line, 1e-6), line);
}

// In a union the seam edges of stacked bands meet at vertices where the
// tracer cannot tell up from down: the group is left as it was, and the
// result stays valid.
TEST(CylindricalFaceConsolidation, UnionOfStackedBandsWithoutASeamDirectionIsLeftAsItWas) {
    const FinishingCase c = stackedPosts(3);
    const SolidUnionResult split = withoutCylindricalMerge(c);
    const SolidUnionResult result = runFinishingCase(c);
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_TRUE(result.skippedFinishing.empty());
    EXPECT_EQ(result.brep->storage.faces.size(), split.brep->storage.faces.size());
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
}

}  // namespace
}  // namespace morvi::topology
