// Fillets and chamfers on box edges through the evaluation entry, from the
// vertex plans to a validated body: volumes and areas against closed forms,
// the body's counts, provenance, identities, and the refusals of the plans,
// the contact edges and the size fit.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "core/persistence/model_document_limits.h"
#include "topology/blends/evaluate_edge_blend.h"
#include "topology/encoding/brep_encoding.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

constexpr double cornerArea = 1.0 - std::numbers::pi / 4.0;

BlendSolid assemblyBox(double side = 10.0) {
    const BoxFixture box = makeBox(25, side, side, side);
    return {box.brep, box.body};
}

EdgeBlendResult blendBox(const BlendSolid& solid, const EdgeBlendRequest& request, std::uint64_t idNamespace = 900) {
    return evaluateEdgeBlend(blendOperandOf(solid), request, idNamespace, {}, {});
}

std::string failureText(const EdgeBlendResult& result) {
    return result.failure ? result.failure->code + ": " + result.failure->message : std::string("no failure");
}

struct VolumeRow {
    const char* name;
    EdgeBlendKind kind;
    double size;
    std::optional<double> angle;
    double removed;
};

TEST(BlendAssembly, ATopEdgeOfABoxIsFilletedAndChamferedToTheClosedFormVolume) {
    const BlendSolid box = assemblyBox();
    const EdgeId top = edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10});
    const double theta = 0.6;
    const std::vector<VolumeRow> rows{
        {"fillet 1", EdgeBlendKind::Fillet, 1.0, std::nullopt, cornerArea * 1.0 * 10.0},
        {"fillet 3.5", EdgeBlendKind::Fillet, 3.5, std::nullopt, cornerArea * 3.5 * 3.5 * 10.0},
        {"chamfer 2", EdgeBlendKind::Chamfer, 2.0, std::nullopt, 2.0 * 2.0 * 10.0 / 2.0},
        {"distance-angle chamfer", EdgeBlendKind::Chamfer, 2.0, theta, 2.0 * 2.0 * std::tan(theta) * 10.0 / 2.0},
    };
    for (const VolumeRow& row : rows) {
        SCOPED_TRACE(row.name);
        EdgeBlendRequest request = edgeBlendRequestFor(row.kind, row.size, {top});
        request.chamferAngle = row.angle;
        const EdgeBlendResult result = blendBox(box, request);
        ASSERT_NE(result.brep, nullptr) << failureText(result);
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_EQ(result.brep->storage.faces.size(), 7u);
        EXPECT_EQ(result.brep->storage.edges.size(), 15u);
        EXPECT_EQ(result.brep->storage.vertices.size(), 10u);
        EXPECT_NEAR(trimmedRegionVolume(*result.brep), 1000.0 - row.removed, 1e-9 * 1000.0);
    }
}

TEST(BlendAssembly, VerticalEdgesConcaveEdgesAndTiltedEndsKeepTheirClosedFormVolumes) {
    const double r = 1.5;
    const BlendSolid box = assemblyBox();
    std::vector<EdgeId> uprights;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        uprights.push_back(edgeBetween(*box.brep, {x, y, 0}, {x, y, 10}));
    const EdgeBlendResult four = blendBox(box, edgeBlendRequestFor(EdgeBlendKind::Fillet, r, uprights));
    ASSERT_NE(four.brep, nullptr) << failureText(four);
    EXPECT_EQ(four.brep->storage.faces.size(), 10u);
    EXPECT_EQ(four.brep->storage.edges.size(), 24u);
    EXPECT_EQ(four.brep->storage.vertices.size(), 16u);
    EXPECT_NEAR(trimmedRegionVolume(*four.brep), 1000.0 - 4.0 * cornerArea * r * r * 10.0, 1e-6);

    // The inner edge of the L is concave: the fillet adds material.
    const BlendSolid block = makeLBlock();
    const EdgeId inner = edgeBetween(*block.brep, {5, 5, 0}, {5, 5, 8});
    const EdgeBlendResult concave = blendBox(block, edgeBlendRequestFor(EdgeBlendKind::Fillet, r, {inner}));
    ASSERT_NE(concave.brep, nullptr) << failureText(concave);
    EXPECT_TRUE(validateBrep(*concave.brep, {}).valid);
    EXPECT_NEAR(trimmedRegionVolume(*concave.brep), 8.0 * 75.0 + cornerArea * r * r * 8.0, 1e-6);

    // The front top edge of a trapezoid prism ends on the side x = 10 + 0.4 y:
    // an elliptical end; the removed corner runs to that plane, so its
    // volume is its area times the plane's x at the corner's centroid.
    const PlanarSolid trapezoid = makePrism(61, {{0, 0}, {10, 0}, {12, 5}, {0, 5}}, 0.0, 4.0);
    const BlendSolid tilted{trapezoid.brep, trapezoid.body};
    const EdgeId front = edgeBetween(*tilted.brep, {0, 0, 4}, {10, 0, 4});
    const EdgeBlendResult ellipse = blendBox(tilted, edgeBlendRequestFor(EdgeBlendKind::Fillet, r, {front}));
    ASSERT_NE(ellipse.brep, nullptr) << failureText(ellipse);
    EXPECT_TRUE(validateBrep(*ellipse.brep, {}).valid);
    std::size_t ellipses = 0;
    for (const geometry::AnalyticCurve& curve : ellipse.brep->storage.curves)
        if (const auto* e = std::get_if<geometry::EllipticalCurve>(&curve.value())) {
            ++ellipses;
            EXPECT_NEAR(e->semiAxisX(), r, 1e-12);
            EXPECT_NEAR(e->semiAxisY(), r / std::cos(std::atan(0.4)), 1e-12);
        }
    EXPECT_EQ(ellipses, 1u);
    const double centroid = r * (10.0 - 3.0 * std::numbers::pi) / (3.0 * (4.0 - std::numbers::pi));
    const double removed = cornerArea * r * r * (10.0 + 0.4 * centroid);
    EXPECT_NEAR(trimmedRegionVolume(*ellipse.brep), (10.0 + 12.0) / 2.0 * 5.0 * 4.0 - removed, 1e-6);
}

TEST(BlendAssembly, AHalfTurnRimEndsInThePlaneThroughItsAxis) {
    // Pappus: the removed section turns half a turn about the axis at the
    // distance of its centroid.
    const BlendSolid half = makeTurnedSolid({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, 180);
    EdgeId rim;
    for (const Edge& edge : half.brep->storage.edges) {
        const geometry::AnalyticCurve& curve = *half.brep->findCurve(edge.curve);
        if (std::holds_alternative<geometry::CircularCurve>(curve.value()) &&
            half.brep->findVertex(edge.start)->position.z() > 5)
            rim = edge.id;
    }
    ASSERT_TRUE(rim.isValid());
    const double before = trimmedRegionVolume(*half.brep);
    const double r = 1.0;
    const double filletCentroid = 5.0 - r * (10.0 - 3.0 * std::numbers::pi) / (3.0 * (4.0 - std::numbers::pi));
    const double d = 1.5;
    const std::vector<VolumeRow> rows{
        {"fillet", EdgeBlendKind::Fillet, r, std::nullopt, cornerArea * r * r * std::numbers::pi * filletCentroid},
        {"chamfer", EdgeBlendKind::Chamfer, d, std::nullopt, d * d / 2.0 * std::numbers::pi * (5.0 - d / 3.0)},
    };
    for (const VolumeRow& row : rows) {
        SCOPED_TRACE(row.name);
        const EdgeBlendResult result = blendBox(half, edgeBlendRequestFor(row.kind, row.size, {rim}));
        ASSERT_NE(result.brep, nullptr) << failureText(result);
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_NEAR(trimmedRegionVolume(*result.brep), before - row.removed, 1e-9 * before);
    }
}

struct RefusalRow {
    const char* name;
    BlendSolid solid;
    std::vector<EdgeId> edges;
    std::string message;
    std::optional<Point3> vertex;
    // Later versions turn a blend ending on a curved face freeform.
    std::uint32_t version = 15;
};

TEST(BlendAssembly, VerticesNoPlanTakesAreRefusedWithWhatToChange) {
    // A pyramid whose apex (10, 0, 2.5) has four edges.
    const PlanarSolid pyramid = makePolyhedron(
        71, {{10, 0, 2.5}, {0, -10, 0}, {20, -10, 0}, {20, 10, 0}, {0, 10, 0}},
        {{1, 4, 3, 2}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 1, 0}});
    const BlendSolid apex{pyramid.brep, pyramid.body};
    // A prism whose top front edge ends on a cylinder side.
    const PlanarSolid rounded = makeCurvedPrism(
        73, {lineCurve({0, 0}, {10, 0}), arcCurve({5, 5}, std::sqrt(50.0), -std::numbers::pi / 4, std::numbers::pi / 2),
             lineCurve({10, 10}, {0, 10}), lineCurve({0, 10}, {0, 0})},
        0.0, 4.0);
    const BlendSolid curvedEnd{rounded.brep, rounded.body};
    const BlendSolid box = assemblyBox();
    const std::vector<RefusalRow> rows{
        {"four edges",
         apex,
         {edgeBetween(*apex.brep, {0, -10, 0}, {10, 0, 2.5})},
         "Blends can end only where three edges meet; 4 meet at (10.00, 0.00, 2.50). Leave out the edges that end "
         "there, or select all that continue through it.",
         Point3(10, 0, 2.5)},
        {"curved end face",
         curvedEnd,
         {edgeBetween(*curvedEnd.brep, {0, 0, 4}, {10, 0, 4})},
         "The blend ends on a curved face; include the tangent chain or select the neighbouring edges.",
         Point3(10, 0, 4), 1},
        {"two blends meeting at an angle",
         box,
         {edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10}), edgeBetween(*box.brep, {10, 0, 0}, {10, 0, 10})},
         "Blends that meet at a vertex cannot be joined yet; select edges whose blends end apart.",
         Point3(10, 0, 10)},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.name);
        const EdgeBlendResult result = blendBox(row.solid, edgeBlendRequestFor(EdgeBlendKind::Fillet, 1.0, row.edges, row.version));
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_EQ(result.failure->code, "edge_finish_unsupported_vertex");
        EXPECT_EQ(result.failure->message, row.message);
        ASSERT_TRUE(row.solid.brep->findVertex(result.failure->vertex));
        EXPECT_EQ(row.solid.brep->findVertex(result.failure->vertex)->position, *row.vertex);
    }
}

template <class Record>
std::vector<std::uint64_t> newIdentityValues(const std::vector<Record>& records, std::uint64_t idNamespace) {
    std::vector<std::uint64_t> values;
    for (const Record& record : records) {
        const IdentityWords words = IdentityWords::of(record.id);
        if (words.namespaceWord == idNamespace) values.push_back(words.value);
    }
    return values;
}

TEST(BlendAssembly, NewEntitiesTakeTheirIdentitiesInTheFixedOrderAndNameTheirSources) {
    const BlendSolid box = assemblyBox();
    const EdgeId top = edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10});
    const SolidUnionOperand operand = blendOperandOf(box, 4242);
    const EdgeBlendResult result =
        evaluateEdgeBlend(operand, edgeBlendRequestFor(EdgeBlendKind::Fillet, 1.0, {top}), 900, {}, {});
    ASSERT_NE(result.brep, nullptr) << failureText(result);
    const BrepStorage& storage = result.brep->storage;
    // Per end (lower vertex first): two end points, the end arc's curve and
    // edge; then per side the contact curve and edge; the rebuilt loops'
    // four uses; the cylinder and the blend loop's four uses; four traces;
    // the loop, its bound and the face.
    EXPECT_EQ(newIdentityValues(storage.vertices, 900), (std::vector<std::uint64_t>{1, 2, 5, 6}));
    EXPECT_EQ(newIdentityValues(storage.edges, 900), (std::vector<std::uint64_t>{4, 8, 10, 12}));
    EXPECT_EQ(newIdentityValues(storage.pCurves, 900), (std::vector<std::uint64_t>{22, 23, 24, 25}));
    EXPECT_EQ(newIdentityValues(storage.faces, 900), (std::vector<std::uint64_t>{28}));
    EXPECT_EQ(IdentityWords::of(storage.faces.back().surface), (IdentityWords{900, 17}));
    // Every identity of the body is the operand's or lies in the namespace.
    for (const Vertex& vertex : storage.vertices)
        EXPECT_TRUE(box.brep->findVertex(vertex.id) != nullptr || IdentityWords::of(vertex.id).namespaceWord == 900);
    for (const EdgeUse& use : storage.edgeUses)
        EXPECT_TRUE(box.brep->findEdgeUse(use.id) != nullptr || IdentityWords::of(use.id).namespaceWord == 900);

    ASSERT_EQ(result.entityProvenance.size(), 7u + 15u + 10u);
    const auto sourcesOf = [&](const ResultEntity& entity) {
        for (const EntityProvenance& provenance : result.entityProvenance)
            if (provenance.entity == entity) return provenance.sources;
        return std::vector<EntitySource>{};
    };
    for (const EntityProvenance& provenance : result.entityProvenance) {
        EXPECT_FALSE(provenance.sources.empty());
        for (const EntitySource& source : provenance.sources) EXPECT_EQ(source.operand, operand.identity);
    }
    EXPECT_EQ(sourcesOf(storage.faces.back().id), (std::vector<EntitySource>{{operand.identity, ResultEntity(top)}}));
    // An end point: the planned vertex, the blended edge and the edge it cuts.
    const Vertex& endPoint = *std::find_if(storage.vertices.begin(), storage.vertices.end(), [](const Vertex& v) {
        return IdentityWords::of(v.id) == IdentityWords{900, 1};
    });
    const std::vector<EntitySource> endSources = sourcesOf(endPoint.id);
    ASSERT_EQ(endSources.size(), 3u);
    std::size_t vertices = 0;
    std::size_t edges = 0;
    for (const EntitySource& source : endSources) {
        vertices += source.entity.index() == 2 ? 1 : 0;
        edges += source.entity.index() == 1 ? 1 : 0;
    }
    EXPECT_EQ(vertices, 1u);
    EXPECT_EQ(edges, 2u);
    // The rebuilt faces are no longer inherited unchanged; the bottom is.
    std::size_t inherited = 0;
    for (const Face& face : storage.faces)
        for (const EntityProvenance& provenance : result.entityProvenance)
            if (provenance.entity == ResultEntity(face.id) && provenance.inherited) ++inherited;
    EXPECT_EQ(inherited, 2u);
}

TEST(BlendAssembly, ShuffledAndRepeatedPicksGiveByteIdenticalBodies) {
    const BlendSolid box = assemblyBox();
    std::vector<EdgeId> uprights;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        uprights.push_back(edgeBetween(*box.brep, {x, y, 0}, {x, y, 10}));
    const ModelDocumentLimits limits;
    const auto encoded = [&](std::vector<EdgeId> picks, EdgeBlendKind kind) {
        const EdgeBlendResult result = blendBox(box, edgeBlendRequestFor(kind, 1.25, std::move(picks)));
        EXPECT_NE(result.brep, nullptr) << failureText(result);
        return result.brep == nullptr ? std::vector<std::uint8_t>{} : encodeBrep(*result.brep, limits);
    };
    for (const EdgeBlendKind kind : {EdgeBlendKind::Fillet, EdgeBlendKind::Chamfer}) {
        const std::vector<std::uint8_t> first = encoded(uprights, kind);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(encoded({uprights[3], uprights[1], uprights[0], uprights[2]}, kind), first);
        EXPECT_EQ(encoded({uprights[2], uprights[2], uprights[0], uprights[1], uprights[3], uprights[0]}, kind), first);
    }
}

struct FitRow {
    double size;
    std::string code;
    std::string message;
    std::optional<double> suggested;
};

TEST(BlendAssembly, TheNeighbourEdgesBetweenTwoFilletsFitVanishOrAreRefusedWithTheSizeThatWould) {
    // The fillets of the top front and top back edges cut the top face's
    // 10 mm side edges from both ends.
    const BlendSolid box = assemblyBox();
    const EdgeId frontTop = edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10});
    const EdgeId backTop = edgeBetween(*box.brep, {0, 10, 10}, {10, 10, 10});
    const std::vector<FitRow> rows{
        {4.0, "", "", std::nullopt},
        {5.0, "edge_finish_face_vanishes", "The size would remove a face completely.", 10.0 * 5.0 / 10.0},
        {6.0, "edge_finish_face_too_small", "The size does not fit on the faces next to the edge.",
         10.0 * 6.0 / 12.0},
    };
    for (const FitRow& row : rows) {
        SCOPED_TRACE(row.size);
        const EdgeBlendResult result =
            blendBox(box, edgeBlendRequestFor(EdgeBlendKind::Fillet, row.size, {frontTop, backTop}));
        if (row.code.empty()) {
            ASSERT_NE(result.brep, nullptr) << failureText(result);
            EXPECT_NEAR(trimmedRegionVolume(*result.brep), 1000.0 - 2.0 * cornerArea * 16.0 * 10.0, 1e-6);
            continue;
        }
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->code, row.code);
        EXPECT_EQ(result.failure->message, row.message);
        ASSERT_TRUE(result.failure->suggestedSize);
        EXPECT_DOUBLE_EQ(*result.failure->suggestedSize, *row.suggested);
        const Edge* cut = box.brep->findEdge(result.failure->edge);
        ASSERT_NE(cut, nullptr);
        EXPECT_DOUBLE_EQ(box.brep->findVertex(cut->start)->position.z(), 10.0);
        EXPECT_DOUBLE_EQ(box.brep->findVertex(cut->end)->position.z(), 10.0);
    }
    // The suggested size is where the cuts just meet: a strict bound.
    EXPECT_TRUE(blendBox(box, edgeBlendRequestFor(EdgeBlendKind::Fillet, 4.999, {frontTop, backTop})).brep != nullptr);
}

}  // namespace
}  // namespace morvi::topology::testing
