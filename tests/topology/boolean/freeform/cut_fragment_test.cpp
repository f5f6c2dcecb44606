// Cut and pole fragments of the freeform engine, on prepared real solids:
// each cut becomes an edge whose curve ends on its junctions and whose
// p-curves lie on both faces' surfaces, or, running along a split native
// edge, reuses that edge's piece; every pole gets a fragment on an edge kept
// out of the result; cut ends are named per face by their junction or their
// place on a native edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using freeform_detail::Endpoint;
using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::NativeCut;
using geometry::Point3;
using testing::linearTolerance;

std::pair<std::string, std::string> cutFragmentFailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return {failure.code, failure.what()};
    }
    return {"", ""};
}

std::unique_ptr<Engine> preparedCutFragmentEngine(const std::vector<SolidUnionOperand>& operands) {
    auto engine = testing::makeEngine();
    engine->prepare(operands);
    return engine;
}

std::vector<SolidUnionOperand> sphereBesideBlock() {
    const testing::PlanarSolid sphere = testing::makeSphereSolid(60, 1.5);
    return {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
            testing::freeformOperand(sphere.brep, sphere.body, 2, testing::translation(2, 2, 1))};
}

Endpoint cutEndAt(std::size_t junction, std::array<std::optional<std::uint64_t>, 2> occurrence = {},
                  std::array<std::optional<double>, 2> parameter = {}) {
    Endpoint end;
    end.junction = junction;
    end.trimOccurrence = occurrence;
    end.trimParameter = parameter;
    return end;
}

// The only face of operand `operand`.
std::size_t onlyFaceOf(const Engine& engine, std::uint64_t operand) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i)
        if (engine.faces[i].operand == IdentityWords{1, operand}) return i;
    throw std::out_of_range("no face of the operand");
}

TEST(FreeformPoleFragments, EachPoleGetsABoundaryFragmentOnADroppedEdgeBetweenItsVertexNodes) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(sphereBesideBlock());
    const std::size_t sphere = onlyFaceOf(*engine, 2);
    const std::size_t edges = engine->storage.edges.size();
    const std::size_t pcurves = engine->storage.pCurves.size();
    engine->addPoleFragments();

    EXPECT_EQ(engine->storage.edges.size(), edges);
    EXPECT_EQ(engine->storage.pCurves.size(), pcurves);
    for (std::size_t i = 0; i < engine->faces.size(); ++i)
        if (i != sphere) {
            EXPECT_TRUE(engine->faces[i].fragments.empty());
        }
    const FaceData& face = engine->faces[sphere];
    // A sphere has two poles, at the top and the bottom of its axis.
    ASSERT_EQ(face.fragments.size(), 2u);
    EXPECT_EQ(engine->poleEdges.size(), 2u);
    const geometry::AnalyticSurface& surface = *engine->faceSurface(sphere);
    std::vector<double> poleHeights;
    for (const NativeFaceArrangementFragment& fragment : face.fragments) {
        EXPECT_TRUE(engine->poleEdges.contains(EdgeId(fragment.identity[0], fragment.identity[1])));
        EXPECT_TRUE(fragment.faceBoundary);
        EXPECT_TRUE(fragment.direction);
        // The whole fragment is one point of the sphere: a pole.
        const Point3 first = geometry::surfacePointAt(surface, fragment.pcurve.evaluate(fragment.first).point.u,
                                                      fragment.pcurve.evaluate(fragment.first).point.v);
        for (int k = 0; k <= 8; ++k) {
            const geometry::ParameterPoint2 uv =
                fragment.pcurve.evaluate(fragment.first + (fragment.last - fragment.first) * k / 8).point;
            EXPECT_LE((geometry::surfacePointAt(surface, uv.u, uv.v) - first).length(), 1e-12);
        }
        EXPECT_NEAR(std::hypot(first.x() - 2, first.y() - 2), 0.0, 1e-12);
        poleHeights.push_back(first.z());
        // Its ends are the face's nodes of the pole vertex, which the seam's
        // pieces end on as well.
        const auto pole = std::find_if(face.trims.sources.begin(), face.trims.sources.end(),
                                       [&](const NativeTrimOccurrenceSource& s) {
                                           return s.vertex && engine->trimOccurrence(face, s.index).lower ==
                                                                  fragment.first &&
                                                  engine->trimOccurrence(face, s.index).curve == fragment.pcurve;
                                       });
        ASSERT_NE(pole, face.trims.sources.end());
        EXPECT_EQ(fragment.startJunction, engine->nativeVertexIdentity(face.face, pole->startJunction));
        EXPECT_EQ(fragment.endJunction, engine->nativeVertexIdentity(face.face, pole->endJunction));
    }
    std::sort(poleHeights.begin(), poleHeights.end());
    EXPECT_NEAR(poleHeights[0], 1 - 1.5, 1e-12);
    EXPECT_NEAR(poleHeights[1], 1 + 1.5, 1e-12);
}

TEST(FreeformPoleFragments, APoleWithoutItsTrimOccurrenceFails) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(sphereBesideBlock());
    FaceData& face = engine->faces[onlyFaceOf(*engine, 2)];
    for (geometry::NativeTrimLoop& loop : face.trims.loops)
        std::erase_if(loop.occurrences, [&](const geometry::NativeTrimOccurrence& o) {
            for (const NativeTrimOccurrenceSource& s : face.trims.sources)
                if (s.index == o.index && s.vertex) return true;
            return false;
        });
    EXPECT_EQ(cutFragmentFailureOf([&] { engine->addPoleFragments(); }),
              std::make_pair(std::string("union_trim_identity"), std::string("Missing trim occurrence")));
}

// Cut ends on the block's top face: by their junction's class, or by their
// place on the face's native edge, where a vertex is one node whichever of
// its two coedges names it.
TEST(FreeformCutEndIdentities, AnEndIsNamedByItsJunctionClassOrItsPlaceOnANativeEdge) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(sphereBesideBlock());
    const std::size_t top = testing::contactPlanarFace(*engine, 1, {0, 0, 1}, 2);
    const std::size_t bottom = testing::contactPlanarFace(*engine, 1, {0, 0, -1}, 0);
    const FaceData& face = engine->faces[top];

    const std::size_t root = engine->newJunction({1, 1, 2}, true, {});
    const std::size_t member = engine->newJunction({1, 1, 2}, false, {});
    ASSERT_EQ(engine->mergeJunctions(member, root), root);
    const Endpoint inside = cutEndAt(member);
    const Endpoint atRoot = cutEndAt(root);
    const std::uint64_t plain = engine->cutEndpointIdentity(face, inside, 0);
    EXPECT_EQ(engine->cutEndpointIdentity(face, atRoot, 1), plain);
    EXPECT_NE(engine->cutEndpointIdentity(engine->faces[bottom], atRoot, 0), plain);

    // The vertex where one coedge ends and the next begins.
    const geometry::NativeTrimLoop& loop = face.trims.loops.front();
    ASSERT_GE(loop.occurrences.size(), 2u);
    const geometry::NativeTrimOccurrence& before = loop.occurrences[0];
    const geometry::NativeTrimOccurrence& after = loop.occurrences[1];
    const Endpoint endOfBefore = cutEndAt(root, {before.index, std::nullopt}, {before.endParameter(), std::nullopt});
    const Endpoint startOfAfter = cutEndAt(member, {std::nullopt, after.index}, {std::nullopt, after.startParameter()});
    const std::uint64_t vertex = engine->cutEndpointIdentity(face, endOfBefore, 0);
    EXPECT_EQ(engine->cutEndpointIdentity(face, startOfAfter, 1), vertex);
    EXPECT_NE(vertex, plain);
    // Inside the coedge the end is a node of that edge, apart from the face's
    // interior node of the same junction; the other side's fields are not read.
    const Endpoint alongBefore = cutEndAt(root, {before.index, std::nullopt}, {0.5 * (before.lower + before.upper), std::nullopt});
    const std::uint64_t onEdge = engine->cutEndpointIdentity(face, alongBefore, 0);
    EXPECT_NE(onEdge, plain);
    EXPECT_NE(onEdge, vertex);
    EXPECT_EQ(engine->cutEndpointIdentity(face, alongBefore, 1), plain);

    const Endpoint noParameter = cutEndAt(root, {before.index, std::nullopt}, {});
    EXPECT_EQ(cutFragmentFailureOf([&] { (void)engine->cutEndpointIdentity(face, noParameter, 0); }),
              std::make_pair(std::string("union_junction_identity"),
                             std::string("Cut endpoint lost its native occurrence parameter")));
    const Endpoint unknownOccurrence = cutEndAt(root, {std::nullopt, 987654321u}, {std::nullopt, 0.0});
    EXPECT_EQ(cutFragmentFailureOf([&] { (void)engine->cutEndpointIdentity(face, unknownOccurrence, 1); }),
              std::make_pair(std::string("union_trim_identity"), std::string("Missing native edge occurrence")));
}

}  // namespace
}  // namespace morvi::topology
