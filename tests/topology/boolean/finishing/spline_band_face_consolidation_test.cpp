// Spline band face consolidation through the Boolean entry: two stacked
// prisms over a profile with a spline side leave the side in two ruled bands,
// which come back as one face on one surface spanning both; refusals hand the
// input back, stops are coded results.

#include "topology/boolean/finishing/spline_band_face_consolidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <variant>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

Profile splineSided() {
    return {lineCurve({0, 0}, {2, 0}), splineCurve(3, {{2, 0}, {3, 0.7}, {3, 1.3}, {2, 2}}, {0, 1}, {4, 4}),
            lineCurve({2, 2}, {0, 2}), lineCurve({0, 2}, {0, 0})};
}

SolidUnionResult stackedSplinePrisms(std::uint32_t revision) {
    const std::vector<SolidUnionOperand> operands{operandOf(makeCurvedPrism(100, splineSided(), 0, 0.4), 1),
                                                  operandOf(makeCurvedPrism(101, splineSided(), 0.4, 1), 2)};
    SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
    canonicalization.revision = revision;
    return evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 900, {}, {}, {}, canonicalization);
}

std::vector<const geometry::BSplineSurface*> splineSurfaces(const Brep& brep) {
    std::vector<const geometry::BSplineSurface*> found;
    for (const Face& face : brep.storage.faces)
        if (const auto* s = std::get_if<geometry::BSplineSurface>(&brep.findSurface(face.surface)->value()))
            found.push_back(s);
    return found;
}

TEST(SplineBandFaceConsolidation, StackedBandsOfOneRuledSurfaceBecomeOneFace) {
    const SolidUnionResult before = stackedSplinePrisms(20);
    ASSERT_NE(before.brep, nullptr) << before.code << ": " << before.message;
    ASSERT_EQ(splineSurfaces(*before.brep).size(), 2u);

    const SolidUnionResult result = stackedSplinePrisms(21);
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    const Brep& brep = *result.brep;
    EXPECT_TRUE(validateBrep(brep, {}).valid);
    EXPECT_EQ(brep.storage.faces.size(), before.brep->storage.faces.size() - 1);
    EXPECT_NEAR(prismaticBrepVolume(brep), profileArea(splineSided()), 1e-9);
    const std::vector<const geometry::BSplineSurface*> merged = splineSurfaces(brep);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->knotValuesV(), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(merged[0]->multiplicitiesV(), (std::vector<std::uint32_t>{2, 2}));
    // Each ruling runs from the lower band's bottom to the upper band's top.
    for (const std::vector<geometry::Point3>& row : merged[0]->controlNet()) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_NEAR(row[0].z(), 0.0, 1e-15);
        EXPECT_NEAR(row[1].z(), 1.0, 1e-15);
        EXPECT_NEAR(row[0].x(), row[1].x(), 1e-15);
    }
    ASSERT_FALSE(result.faceMerges.empty());
    const EntityMerge& merge = result.faceMerges.back();
    EXPECT_EQ(merge.replaced.size(), 2u);
    // The merged face keeps the sources of both bands.
    std::set<std::pair<IdentityWords, FaceId>> mergedSources;
    std::set<std::pair<IdentityWords, FaceId>> bandSources;
    for (const ResultFaceSource& source : result.faceSources)
        if (source.resultFace == std::get<FaceId>(merge.merged))
            mergedSources.insert({source.operand, source.sourceFace});
    for (const ResultFaceSource& source : before.faceSources) {
        const auto kind = before.brep->findSurface(before.brep->findFace(source.resultFace)->surface)->kind();
        if (kind == geometry::SurfaceKind::bspline) bandSources.insert({source.operand, source.sourceFace});
    }
    EXPECT_FALSE(mergedSources.empty());
    EXPECT_EQ(mergedSources, bandSources);
}

TEST(SplineBandFaceConsolidation, RefusalsHandTheInputBackAndStopsAreCoded) {
    const SolidUnionResult before = stackedSplinePrisms(20);
    ASSERT_NE(before.brep, nullptr);
    EXPECT_EQ(consolidateSplineBandFaces(before, {}, {}, [] { return true; }).code, "union_cancelled");
    SolidUnionLimits none;
    none.maxWork = 0;
    const SolidUnionResult spent = consolidateSplineBandFaces(before, {}, none, {});
    EXPECT_EQ(spent.code, "union_budget");
    EXPECT_EQ(spent.message, "Spline band consolidation exceeded its work budget");

    // A second identity namespace: the input comes back, code and message kept.
    BrepStorage mixed = before.brep->storage;
    const FaceId old = mixed.faces.back().id;
    const FaceId renamed(77, old.value());
    mixed.faces.back().id = renamed;
    for (Shell& shell : mixed.shells) std::replace(shell.faces.begin(), shell.faces.end(), old, renamed);
    SolidUnionResult twoNamespaces = before;
    twoNamespaces.brep = makeBrep(std::move(mixed));
    const SolidUnionResult kept = consolidateSplineBandFaces(twoNamespaces, {}, {}, {});
    EXPECT_EQ(kept.brep, twoNamespaces.brep);
    EXPECT_EQ(kept.code, before.code);

    // Nothing to merge: the same B-rep object.
    const SolidUnionResult merged = consolidateSplineBandFaces(before, {}, {}, {});
    ASSERT_NE(merged.brep, nullptr);
    ASSERT_NE(merged.brep, before.brep);
    EXPECT_EQ(consolidateSplineBandFaces(merged, {}, {}, {}).brep, merged.brep);
}

}  // namespace
}  // namespace morvi::topology
