// Coplanar face consolidation through the Boolean entry on real solids: the
// merged results validate, keep their exact volumes, have the fewest faces
// (checked against the reference library's same-domain unification) and
// trace every face to operand faces on its own plane. The pass's refusals
// are driven on split results the entry made without it.

#include "topology/boolean/finishing/coplanar_face_consolidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <variant>

#include "tests/topology/boolean/finishing/finishing_cases.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <BRepAdaptor_Surface.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "tests/topology/boolean/prismatic/reference_curved_prisms.h"
#include "tests/topology/boolean/reference_prisms.h"
#endif

namespace morvi::topology {
namespace {

using namespace testing;

// The face's plane as (oriented unit normal, offset).
std::pair<geometry::Vector3, double> orientedPlane(const Brep& brep, const FaceId& id) {
    const Face* face = brep.findFace(id);
    const auto& plane = std::get<geometry::PlanarSurface>(brep.findSurface(face->surface)->value());
    const geometry::Vector3 axis = plane.placement().axis().vector();
    const geometry::Vector3 n = face->sameSense ? axis : -axis;
    return {n, geometry::dot(n, geometry::toVector(plane.placement().origin()))};
}

bool isPlanar(const Brep& brep, const Face& face) {
    return brep.findSurface(face.surface)->kind() == geometry::SurfaceKind::planar;
}

std::size_t planarFaceCount(const Brep& brep) {
    return static_cast<std::size_t>(std::count_if(brep.storage.faces.begin(), brep.storage.faces.end(),
                                                  [&](const Face& face) { return isPlanar(brep, face); }));
}

SolidUnionResult splitResult(const FinishingCase& c) {
    SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
    canonicalization.mergeCoplanarFaces = false;
    canonicalization.mergeCylindricalFaces = false;
    canonicalization.mergeCollinearEdges = false;
    return runFinishingCase(c, canonicalization);
}

const FinishingCase& caseNamed(const char* name) {
    static const std::vector<FinishingCase> cases = coplanarFinishingCases();
    return *std::find_if(cases.begin(), cases.end(),
                         [&](const FinishingCase& c) { return std::string(c.name) == name; });
}

TEST(CoplanarFaceConsolidation, SplitPlanarResultsMergeToTheFewestFacesWithExactVolume) {
    int casesMerged = 0;
    for (const FinishingCase& c : coplanarFinishingCases()) {
        SCOPED_TRACE(c.name);
        const SolidUnionResult split = splitResult(c);
        ASSERT_NE(split.brep, nullptr) << split.code << ": " << split.message;
        const SolidUnionResult result = runFinishingCase(c);
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_TRUE(result.skippedFinishing.empty());
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_NEAR(prismaticBrepVolume(*result.brep), c.volume, 1e-9 * c.volume);
        EXPECT_EQ(planarFaceCount(*result.brep), c.planarFaces);
        EXPECT_GE(planarFaceCount(*split.brep), c.planarFaces);
        if (planarFaceCount(*split.brep) > c.planarFaces) ++casesMerged;
        EXPECT_EQ(result.brep->storage.faces.size(), c.mergedFaces);
        for (const Shell& shell : result.brep->storage.shells)
            EXPECT_TRUE(std::is_sorted(shell.faces.begin(), shell.faces.end()));
    }
    EXPECT_GE(casesMerged, 2) << "the engines left too little to merge";
}

TEST(CoplanarFaceConsolidation, EveryMergedFaceTracesToOperandFacesOnItsPlane) {
    for (const FinishingCase& c : coplanarFinishingCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = curvedOperands(c.operands);
        const SolidUnionResult result = runFinishingCase(c);
        ASSERT_NE(result.brep, nullptr);
        const Brep& brep = *result.brep;
        std::map<FaceId, std::size_t> sourcesOf;
        for (const ResultFaceSource& source : result.faceSources) {
            ASSERT_NE(brep.findFace(source.resultFace), nullptr) << "an origin names a face that was merged away";
            const auto operand = std::find_if(operands.begin(), operands.end(),
                                              [&](const SolidUnionOperand& o) { return o.identity == source.operand; });
            ASSERT_NE(operand, operands.end());
            ++sourcesOf[source.resultFace];
            if (!isPlanar(brep, *brep.findFace(source.resultFace))) continue;
            const auto [n, offset] = orientedPlane(brep, source.resultFace);
            const auto [sourceN, sourceOffset] = orientedPlane(*operand->brep, source.sourceFace);
            // A tool's face bounds a subtraction turned inside out.
            const double turn = geometry::dot(n, sourceN) < 0 ? -1.0 : 1.0;
            EXPECT_NEAR(geometry::dot(n, sourceN) * turn, 1.0, 1e-12);
            EXPECT_NEAR(offset, sourceOffset * turn, 1e-12);
        }
        for (const Face& face : brep.storage.faces) EXPECT_GT(sourcesOf[face.id], 0u);
        // Entity provenance follows the merge: one record per face, edge, vertex.
        EXPECT_EQ(result.entityProvenance.size(),
                  brep.storage.faces.size() + brep.storage.edges.size() + brep.storage.vertices.size());
        for (const EntityMerge& merge : result.faceMerges) {
            EXPECT_NE(brep.findFace(std::get<FaceId>(merge.merged)), nullptr);
            EXPECT_GE(merge.replaced.size(), 2u);
        }
    }
}

TEST(CoplanarFaceConsolidation, PlateWithAHundredPocketsMergesItsTopIntoOneFaceWithAHundredHoles) {
    const FinishingCase c = pocketedPlate(10);
    const SolidUnionResult result = runFinishingCase(c);
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_NEAR(prismaticBrepVolume(*result.brep), c.volume, 1e-9 * c.volume);
    EXPECT_EQ(planarFaceCount(*result.brep), c.planarFaces);
    EXPECT_EQ(result.brep->storage.faces.size(), c.mergedFaces);
    const auto top = std::max_element(result.brep->storage.faces.begin(), result.brep->storage.faces.end(),
                                      [](const Face& a, const Face& b) { return a.bounds.size() < b.bounds.size(); });
    EXPECT_EQ(top->bounds.size(), 101u);
}

TEST(CoplanarFaceConsolidation, RefusalsAndStopsAreCodedResults) {
    const SolidUnionResult split = splitResult(caseNamed("plate with a round pocket"));
    ASSERT_NE(split.brep, nullptr);
    auto run = [&](SolidUnionResult input, SolidUnionLimits limits, std::function<bool()> cancel) {
        return consolidateCoplanarFaces(std::move(input), {}, limits, std::move(cancel), false, true);
    };
    const SolidUnionResult cancelled = run(split, {}, [] { return true; });
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Solid Boolean cancelled");
    EXPECT_EQ(cancelled.brep, nullptr);
    EXPECT_TRUE(cancelled.faceSources.empty());
    SolidUnionLimits none;
    none.maxWork = 0;
    const SolidUnionResult spent = run(split, none, {});
    EXPECT_EQ(spent.code, "union_budget");
    EXPECT_EQ(spent.message, "Coplanar face consolidation exceeded its work budget");

    // Definitive results and results without a B-rep pass untouched, even
    // under a callback that already asks to stop.
    SolidUnionResult definitive = split;
    definitive.definitive = true;
    EXPECT_EQ(run(definitive, {}, [] { return true; }).brep, split.brep);

    // Two identity namespaces fail even where nothing would merge.
    const SolidUnionResult merged = run(split, {}, {});
    ASSERT_NE(merged.brep, nullptr);
    BrepStorage mixed = merged.brep->storage;
    const FaceId old = mixed.faces.front().id;
    const FaceId renamed(77, old.value());
    mixed.faces.front().id = renamed;
    for (Shell& shell : mixed.shells) std::replace(shell.faces.begin(), shell.faces.end(), old, renamed);
    SolidUnionResult twoNamespaces = merged;
    twoNamespaces.brep = makeBrep(std::move(mixed));
    ASSERT_TRUE(validateBrep(*twoNamespaces.brep, {}).valid);
    const SolidUnionResult refused = run(twoNamespaces, {}, {});
    EXPECT_EQ(refused.code, "union_face_consolidation");
    EXPECT_EQ(refused.message, "Coplanar consolidation requires one result ID namespace");

    // Nothing left to merge: the same B-rep object comes back.
    EXPECT_EQ(run(merged, {}, {}).brep, merged.brep);

    // An identity at the top of its range fails before anything is merged.
    BrepStorage full = merged.brep->storage;
    full.bodies.front().id = BodyId(full.bodies.front().id.namespaceWord(), std::numeric_limits<std::uint64_t>::max());
    SolidUnionResult exhausted = merged;
    exhausted.brep = makeBrep(std::move(full));
    EXPECT_EQ(run(exhausted, {}, {}).message, "Coplanar consolidation exhausted result IDs");
}

TEST(CoplanarFaceConsolidation, FailingPassLeavesTheBooleanItsCorrectResult) {
    const FinishingCase& c = caseNamed("two overlapping posts");
    BooleanEngines engines = builtInBooleanEngines();
    engines.consolidateCoplanarFaces = [](SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel, bool,
                                          bool) {
        return failedSolidUnion("union_face_consolidation", "Coplanar boundary cycle is open");
    };
    {
        const BooleanEnginesScope scope(engines);
        const SolidUnionResult kept = runFinishingCase(c);
        ASSERT_NE(kept.brep, nullptr) << kept.code;
        EXPECT_TRUE(validateBrep(*kept.brep, {}).valid);
        EXPECT_NEAR(prismaticBrepVolume(*kept.brep), c.volume, 1e-9);
        ASSERT_EQ(kept.skippedFinishing.size(), 1u);
        EXPECT_EQ(kept.skippedFinishing[0].pass, "coplanar faces");
        EXPECT_EQ(kept.skippedFinishing[0].message, "Coplanar boundary cycle is open");
        EXPECT_FALSE(kept.entityProvenance.empty());
    }
    engines.consolidateCoplanarFaces = [](SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel, bool,
                                          bool) { return cancelledSolidUnion(); };
    const BooleanEnginesScope scope(engines);
    EXPECT_EQ(runFinishingCase(c).code, "union_cancelled");
}

#ifdef MORVI_TEST_WITH_OCCT
// (all faces, planar faces) of a reference shape.
std::pair<std::size_t, std::size_t> faceCounts(const TopoDS_Shape& shape) {
    std::size_t all = 0;
    std::size_t planar = 0;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        ++all;
        if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Plane) ++planar;
    }
    return {all, planar};
}

TEST(CoplanarFaceConsolidation, FaceCountsAgreeWithTheReferenceUnification) {
    std::vector<FinishingCase> cases = coplanarFinishingCases();
    cases.push_back(pocketedPlate(4));
    for (const FinishingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TopoDS_Shape made = referenceBoolean(c.operation, referenceCurvedPrisms(c.operands));
        ASSERT_FALSE(made.IsNull());
        ShapeUpgrade_UnifySameDomain unify(made, true, true, false);
        unify.Build();
        const auto [all, planar] = faceCounts(unify.Shape());
        EXPECT_EQ(all, c.mergedFaces) << "the case's own count is off";
        const SolidUnionResult result = runFinishingCase(c);
        ASSERT_NE(result.brep, nullptr);
        EXPECT_EQ(planarFaceCount(*result.brep), planar);
        EXPECT_EQ(result.brep->storage.faces.size(), all);
        EXPECT_NEAR(volumeOf(unify.Shape()), prismaticBrepVolume(*result.brep), 1e-6 * c.volume);
    }
}
#endif

}  // namespace
}  // namespace morvi::topology
