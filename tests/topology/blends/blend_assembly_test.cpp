// Fillets and chamfers on box edges through the evaluation entry, from the
// vertex plans to a validated body: volumes and areas against closed forms,
// the body's counts, provenance, identities, and the refusals of the plans,
// the contact edges and the size fit.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/blends/evaluate_edge_blend.h"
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

EdgeBlendRequest assemblyRequest(EdgeBlendKind kind, double size, std::vector<EdgeId> edges,
                                 std::uint32_t version = 15) {
    EdgeBlendRequest request;
    request.kind = kind;
    request.size = size;
    request.edges = std::move(edges);
    setEdgeBlendVersionSwitches(request, version);
    return request;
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
        EdgeBlendRequest request = assemblyRequest(row.kind, row.size, {top});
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

}  // namespace
}  // namespace morvi::topology::testing
