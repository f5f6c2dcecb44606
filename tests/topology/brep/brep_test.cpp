#include "topology/brep/brep.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using geometry::Point3;

Vertex vertexAt(std::uint64_t ns, std::uint64_t value, double x) {
    return Vertex{VertexId(ns, value), Point3(x, 0, 0), std::nullopt};
}

TEST(BrepTest, EmptyTablesPublishIndexedWithEveryLookupEmpty) {
    const auto brep = makeBrep({});
    EXPECT_TRUE(brep->indexed());
    for (int kind = 1; kind <= 11; ++kind) EXPECT_TRUE(brep->index(static_cast<BrepEntityKind>(kind)).empty());
    EXPECT_EQ(brep->findCurve(CurveId(1, 1)), nullptr);
    EXPECT_EQ(brep->findSurface(SurfaceId(1, 1)), nullptr);
    EXPECT_EQ(brep->findVertex(VertexId(1, 1)), nullptr);
    EXPECT_EQ(brep->findEdge(EdgeId(1, 1)), nullptr);
    EXPECT_EQ(brep->findEdgeUse(EdgeUseId(1, 1)), nullptr);
    EXPECT_EQ(brep->findPCurve(PCurveId(1, 1)), nullptr);
    EXPECT_EQ(brep->findLoop(LoopId(1, 1)), nullptr);
    EXPECT_EQ(brep->findFaceBound(FaceBoundId(1, 1)), nullptr);
    EXPECT_EQ(brep->findFace(FaceId(1, 1)), nullptr);
    EXPECT_EQ(brep->findShell(ShellId(1, 1)), nullptr);
    EXPECT_EQ(brep->findBody(BodyId(1, 1)), nullptr);
    EXPECT_EQ(brep->memo(), nullptr);
    EXPECT_THROW((void)brep->index(BrepEntityKind::none), std::out_of_range);
}

TEST(BrepTest, DescendingTablesKeepTheirOrderAndIndexAscending) {
    BrepStorage storage;
    for (std::uint64_t value = 9; value >= 1; --value) storage.vertices.push_back(vertexAt(4, value, double(value)));
    storage.vertices.push_back(vertexAt(3, 50, 50.0));  // lower namespace sorts first whatever its value
    const auto brep = makeBrep(std::move(storage));

    EXPECT_EQ(brep->storage.vertices.front().id, VertexId(4, 9));
    const auto& index = brep->index(BrepEntityKind::vertex);
    ASSERT_EQ(index.size(), 10u);
    EXPECT_EQ(index.front().namespaceWord, 3u);
    EXPECT_EQ(index.front().position, 9u);
    for (std::size_t i = 2; i < index.size(); ++i) EXPECT_LT(index[i - 1].value, index[i].value);
    for (std::uint64_t value = 1; value <= 9; ++value) {
        const Vertex* found = brep->findVertex(VertexId(4, value));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->position.x(), double(value));
    }
    EXPECT_EQ(brep->findVertex(VertexId(4, 10)), nullptr);
    EXPECT_EQ(brep->findVertex(VertexId(3, 9)), nullptr) << "right value, other namespace";
    EXPECT_EQ(brep->findVertex(VertexId(5, 9)), nullptr);
}

TEST(BrepTest, DuplicateAndZeroIdentitiesResolveToTheFirstRecordIndexedOrNot) {
    BrepStorage storage;
    storage.vertices = {vertexAt(2, 5, 1.0), vertexAt(2, 3, 2.0), vertexAt(2, 5, 3.0), vertexAt(0, 0, 4.0),
                        vertexAt(0, 0, 5.0)};
    Brep unindexed;
    unindexed.storage = storage;
    const auto indexed = makeBrep(std::move(storage));

    for (const Brep* brep : {static_cast<const Brep*>(&unindexed), indexed.get()}) {
        SCOPED_TRACE(brep->indexed() ? "indexed" : "scanned");
        EXPECT_EQ(brep->findVertex(VertexId(2, 5))->position.x(), 1.0);
        EXPECT_EQ(brep->findVertex(VertexId(0, 0))->position.x(), 4.0);
        EXPECT_EQ(brep->findVertex(VertexId(2, 3))->position.x(), 2.0);
    }
    EXPECT_EQ(makeBrep({})->findVertex(VertexId()), nullptr) << "the zero identity matches only a zero record";
}

TEST(BrepTest, CopyAssignmentDropsTheMemoAndMoveCarriesIt) {
    const auto box = testing::makeBox();
    ASSERT_TRUE(validateBrep(*box.brep, {}).valid);
    const auto memo = box.brep->memo();
    ASSERT_NE(memo, nullptr);

    Brep copy(*testing::makeSphere());
    copy.replaceMemo(memo);
    copy = *box.brep;
    EXPECT_EQ(copy.memo(), nullptr);
    EXPECT_TRUE(copy.indexed());
    EXPECT_EQ(copy.storage.faces.size(), box.brep->storage.faces.size());
    for (const Face& face : box.brep->storage.faces) {
        const Face* found = copy.findFace(face.id);
        ASSERT_NE(found, nullptr);
        EXPECT_NE(found, &face) << "the copy owns its records";
        EXPECT_EQ(found->bounds, face.bounds);
    }

    Brep source(*box.brep);
    source.replaceMemo(memo);
    Brep moved(std::move(source));
    EXPECT_EQ(moved.memo(), memo);
    EXPECT_TRUE(moved.indexed());
    EXPECT_TRUE(source.storage.faces.empty());  // NOLINT: a moved-from B-rep keeps no entities
    EXPECT_FALSE(source.indexed());

    moved.rebuildIndexes();
    EXPECT_EQ(moved.memo(), nullptr) << "re-indexing invalidates the memo";
}

TEST(BrepTest, CurveAndSurfaceLookupsReturnTheValueCarryingThatIdentity) {
    const auto cylinder = testing::makeClosedCylinder();
    for (const auto& curve : cylinder.brep->storage.curves)
        EXPECT_EQ(cylinder.brep->findCurve(curve.id())->id(), curve.id());
    const auto* surface = cylinder.brep->findSurface(cylinder.cylinder);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind(), geometry::SurfaceKind::cylindrical);
    EXPECT_EQ(cylinder.brep->findFace(cylinder.band)->surface, cylinder.cylinder);
}

TEST(BrepTest, StepInstanceMustBePositive) {
    EXPECT_THROW(StepInstanceId(0), std::invalid_argument);
    EXPECT_EQ(StepInstanceId(17).value(), 17u);
}

// The shared fixtures stand for sound solids in many tests; a fixture that the
// validation refuses would make those tests prove nothing.
TEST(BrepFixtureTest, EveryFixtureIsASoundSolid) {
    const std::vector<std::pair<const char*, std::shared_ptr<const Brep>>> fixtures = {
        {"box", testing::makeBox().brep},
        {"closed cylinder", testing::makeClosedCylinder().brep},
        {"sphere", testing::makeSphere()},
    };
    for (const auto& [name, brep] : fixtures) {
        const BrepValidationReport report = validateBrep(*brep, {});
        EXPECT_TRUE(report.valid) << name << ": "
                                  << (report.diagnostics.empty() ? std::string("no diagnostic")
                                                                 : report.diagnostics.front().detail);
    }
}

}  // namespace
}  // namespace morvi::topology
