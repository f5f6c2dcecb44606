// The contact fragments: pieces of a contact partner's edges (and of edges
// embedded in a plane) cut into a face as interior cuts, once each, at the
// exact place, with ends that are the face's own boundary nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_fixtures.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;
using namespace testing;

std::vector<NativeFaceArrangementFragment> contactInteriorCuts(const Engine& engine, std::size_t face) {
    std::vector<NativeFaceArrangementFragment> cuts;
    for (const NativeFaceArrangementFragment& f : engine.faces[face].fragments)
        if (!f.faceBoundary) cuts.push_back(f);
    return cuts;
}

// The space points at a fragment's two ends on its face's surface.
std::pair<Point3, Point3> contactFragmentEnds(const Engine& engine, std::size_t face,
                                              const NativeFaceArrangementFragment& f) {
    const geometry::AnalyticSurface& surface = *engine.faceSurface(face);
    const ParameterPoint2 a = f.pcurve.evaluate(f.first).point;
    const ParameterPoint2 b = f.pcurve.evaluate(f.last).point;
    return {geometry::surfacePointAt(surface, a.u, a.v), geometry::surfacePointAt(surface, b.u, b.v)};
}

bool contactEndsEitherWay(const std::pair<Point3, Point3>& ends, const Point3& a, const Point3& b, double within) {
    return ((ends.first - a).length() <= within && (ends.second - b).length() <= within) ||
           ((ends.first - b).length() <= within && (ends.second - a).length() <= within);
}

// Contact stages, edge splitting and the four fragment steps.
std::unique_ptr<Engine> contactFragmentedEngine(const std::vector<SolidUnionOperand>& operands,
                                                SolidBooleanOperation operation = SolidBooleanOperation::unite) {
    auto engine = contactStagedEngine(operands, operation);
    splitEdgesForContactTest(*engine);
    engine->addPlanarContactFragments();
    engine->addRoundContactFragments();
    engine->addSplineContactFragments();
    engine->addEmbeddedEdgeFragments();
    return engine;
}

TEST(FreeformContactFragments, PartnerEdgeInsideAFaceIsCutInOnceWithBoundaryNodes) {
    const GeometryRevisionScope scope(24);
    // The upper box's bottom edges at y = 0, y = 2 and x = 2 run along the
    // lower top face's own edges; only x = 1 crosses its inside.
    auto engine = contactFragmentedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 0, 1, 2, 2, 2)});
    const std::size_t top = contactPlanarFace(*engine, 1, Vector3(0, 0, 1), 1);
    const std::vector<NativeFaceArrangementFragment> cuts = contactInteriorCuts(*engine, top);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_TRUE(
        contactEndsEitherWay(contactFragmentEnds(*engine, top, cuts[0]), Point3(1, 0, 1), Point3(1, 2, 1), 1e-15));
    // Its ends are the nodes where the boundary was split.
    std::set<std::uint64_t> boundaryNodes;
    for (const NativeFaceArrangementFragment& f : engine->faces[top].fragments) {
        if (!f.faceBoundary) continue;
        boundaryNodes.insert(f.startJunction);
        boundaryNodes.insert(f.endJunction);
    }
    EXPECT_TRUE(boundaryNodes.contains(cuts[0].startJunction));
    EXPECT_TRUE(boundaryNodes.contains(cuts[0].endJunction));
    // Its p-curve is published on the face's surface for the piece's edge.
    const auto published = std::find_if(engine->storage.pCurves.begin(), engine->storage.pCurves.end(),
                                        [&](const PCurve& p) { return p.id.value() == cuts[0].identity[3]; });
    ASSERT_NE(published, engine->storage.pCurves.end());
    EXPECT_EQ(published->surface, engine->faces[top].surface);
    EXPECT_EQ(published->edge.value(), cuts[0].identity[1]);

    // The upper bottom face gets the lower top's edge x = 2? No: it runs
    // along the upper face's own edge; nothing crosses the upper face.
    EXPECT_TRUE(contactInteriorCuts(*engine, contactPlanarFace(*engine, 2, Vector3(0, 0, -1), -1)).empty());
}

TEST(FreeformContactFragments, RimCirclesCutThePinAtTheirHeights) {
    const PlanarSolid plate = makeExtrusion(61, rectangleOutline(-2, -2, 2, 2), 0, 1, {circleOutline(0, 0, 0.5)});
    const PlanarSolid pin = makeExtrusion(62, circleOutline(0, 0, 0.5), -1, 2);
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        const GeometryRevisionScope scope(24);
        auto engine = contactFragmentedEngine(
            {operandOf(plate, 1), operandOf(pin, 2,
                                            flipped ? translation(0, 0, 1) * rotationX(std::numbers::pi)
                                                    : geometry::Transform3::identity())});
        const std::size_t shaft = contactCylinderFace(*engine, 2);
        const std::vector<NativeFaceArrangementFragment> cuts = contactInteriorCuts(*engine, shaft);
        ASSERT_EQ(cuts.size(), 2u);
        std::vector<double> heights;
        for (const NativeFaceArrangementFragment& cut : cuts) {
            // A whole turn of the rim, at one height, inside the pin's
            // parameter window.
            const auto [a, b] = contactFragmentEnds(*engine, shaft, cut);
            EXPECT_LE((a - b).length(), 1e-14);
            EXPECT_NEAR(std::hypot(a.x(), a.y()), 0.5, 1e-15);
            const geometry::ParameterDomain u = engine->faces[shaft].window.u;
            const ParameterPoint2 mid = cut.pcurve.evaluate((cut.first + cut.last) / 2).point;
            EXPECT_TRUE(u.lower <= mid.u && mid.u <= u.upper);
            heights.push_back(a.z());
        }
        std::sort(heights.begin(), heights.end());
        EXPECT_NEAR(heights[0], 0.0, 1e-15);
        EXPECT_NEAR(heights[1], 1.0, 1e-15);
        // The pin's seam piece inside the hole runs along the hole's own seam.
        EXPECT_TRUE(contactInteriorCuts(*engine, contactCylinderFace(*engine, 1)).empty());
    }
}

TEST(FreeformContactFragments, TwoCoplanarSheetFacesBringTheirCommonEdgeOnce) {
    // Splitting a block by a sheet of two squares lying on its top face:
    // both squares are planar contacts of the top face and both bring the
    // edge they share.
    const GeometryRevisionScope scope(24);
    const TwoSquareSheet sheet = makeTwoSquareSheet(95, 1, 1, 0);
    auto engine = makeEngine({}, {}, SolidBooleanOperation::subtract);
    engine->sheetMode = true;
    engine->prepare(
        std::vector<SolidUnionOperand>{blockOperand(1, 0, 0, -1, 4, 4, 0), freeformOperand(sheet.brep, sheet.body, 2)});
    engine->prepareEntryContacts();
    engine->preparePlanarContacts();
    const std::size_t top = contactPlanarFace(*engine, 1, Vector3(0, 0, 1), 0);
    ASSERT_EQ(engine->planarContacts.size(), 2u);
    splitEdgesForContactTest(*engine);
    engine->addPlanarContactFragments();
    std::vector<NativeFaceArrangementFragment> cuts = contactInteriorCuts(*engine, top);
    // The seven edges of the two squares, each once.
    EXPECT_EQ(cuts.size(), 7u);
    std::set<std::uint64_t> pieces;
    for (const NativeFaceArrangementFragment& cut : cuts) pieces.insert(cut.identity[1]);
    EXPECT_EQ(pieces.size(), cuts.size());
}

TEST(FreeformContactFragments, BrokenInputsFailWithTheirOwnCodes) {
    const PlanarSolid plate = makeExtrusion(61, rectangleOutline(-2, -2, 2, 2), 0, 1, {circleOutline(0, 0, 0.5)});
    const PlanarSolid pin = makeExtrusion(62, circleOutline(0, 0, 0.5), -1, 2);
    const std::vector<SolidUnionOperand> operands{operandOf(plate, 1), operandOf(pin, 2)};
    const GeometryRevisionScope scope(24);
    auto expectFailure = [](const std::function<void()>& step, const std::string& code, const std::string& message) {
        try {
            step();
            ADD_FAILURE() << "no failure: expected " << message;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, code);
            EXPECT_EQ(std::string(failure.what()), message);
        }
    };
    {
        // A rim piece lying inside the pin face claims to be shared.
        auto engine = contactStagedEngine(operands);
        splitEdgesForContactTest(*engine);
        for (auto& [edge, pieces] : engine->edgePieces)
            for (Engine::EdgePiece& piece : pieces) piece.shared = true;
        expectFailure([&] { engine->addRoundContactFragments(); }, "union_shared_edge",
                      "A shared edge piece lies inside a contact face");
    }
    {
        auto engine = contactStagedEngine(operands);
        expectFailure([&] { engine->addRoundContactFragments(); }, "planar_contact_region_identity",
                      "Contact partner edge was not published");
    }
    {
        // A diamond whose edges leave the block's top at x = 3; with the
        // crossing events dropped its edges are not split there, and the
        // samples of each piece disagree.
        const geometry::Transform3 alongX =
            geometry::Transform3::fromMatrix({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
        auto engine =
            contactStagedEngine({blockOperand(1, -3, -3, -2, 3, 3, 1),
                                 operandOf(makePrism(42, {{1, 1}, {0, 2}, {-1, 1}, {0, 0}}, -2, 6), 2, alongX)});
        const std::size_t top = contactPlanarFace(*engine, 1, Vector3(0, 0, 1), 1);
        for (std::size_t i = 0; i < engine->faces.size(); ++i)
            if (engine->faces[i].operand == IdentityWords{1, 2}) (void)engine->embeddedEdgePair(top, i);
        ASSERT_FALSE(engine->crossingEmbeddedEdges.empty());
        engine->edgeSplitJunctions.clear();
        splitEdgesForContactTest(*engine);
        expectFailure([&] { engine->addEmbeddedEdgeFragments(); }, "planar_contact_region_identity",
                      "An embedded edge piece crosses its face's trims");
    }
}

TEST(FreeformContactFragments, EmbeddedEdgesAreCutInsideTheirPlane) {
    const geometry::Transform3 alongX =
        geometry::Transform3::fromMatrix({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const std::vector<XY> diamond{{1, 1}, {0, 2}, {-1, 1}, {0, 0}};
    const GeometryRevisionScope scope(24);
    struct Row {
        std::string name;
        double length;
    };
    // Crossing the block's top edges x = -3 and x = 3, the diamond's edges
    // are split there by the edge contacts; the pieces outside are dropped.
    for (const Row& row : {Row{"inside", 1}, Row{"crossing", 4}}) {
        SCOPED_TRACE(row.name);
        auto engine = contactStagedEngine({blockOperand(1, -3, -3, -2, 3, 3, 1),
                                           operandOf(makePrism(42, diamond, -row.length, row.length), 2, alongX)});
        const std::size_t top = contactPlanarFace(*engine, 1, Vector3(0, 0, 1), 1);
        for (std::size_t i = 0; i < engine->faces.size(); ++i)
            if (engine->faces[i].operand == IdentityWords{1, 2}) (void)engine->embeddedEdgePair(top, i);
        ASSERT_EQ(engine->embeddedEdges.at(top).size(), 2u);
        splitEdgesForContactTest(*engine);
        engine->addEmbeddedEdgeFragments();
        const std::vector<NativeFaceArrangementFragment> cuts = contactInteriorCuts(*engine, top);
        ASSERT_EQ(cuts.size(), 2u);
        const double reach = std::min(row.length, 3.0);
        for (const NativeFaceArrangementFragment& cut : cuts) {
            const auto ends = contactFragmentEnds(*engine, top, cut);
            const double y = ends.first.y();
            EXPECT_TRUE(contactEndsEitherWay(ends, Point3(-reach, y, 1), Point3(reach, y, 1), 1e-13));
            EXPECT_NEAR(std::fabs(y), 1.0, 1e-15);
        }
    }
}

}  // namespace
}  // namespace morvi::topology
