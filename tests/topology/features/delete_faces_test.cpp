#include "topology/features/delete_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <map>
#include <utility>
#include <vector>

#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
namespace delete_faces_test {

using geometry::Direction3;
using geometry::Point3;
using testing::PlanarSolid;

constexpr std::uint64_t kResultNamespace = 4100;

SolidUnionOperand operandOfSolid(const PlanarSolid& solid) { return testing::operandOf(solid, 31); }

std::vector<FaceId> bodyFaceIds(const Brep& brep, const BodyId& bodyId) {
    std::vector<FaceId> faces;
    for (const ShellId& shell : brep.findBody(bodyId)->shells) {
        for (const FaceId& face : brep.findShell(shell)->faces) faces.push_back(face);
    }
    return faces;
}

std::vector<Point3> faceCorners(const Brep& brep, const FaceId& faceId) {
    std::vector<Point3> corners;
    for (const FaceBoundId& boundId : brep.findFace(faceId)->bounds) {
        for (const EdgeUseId& use : brep.findLoop(brep.findFaceBound(boundId)->loop)->edgeUses) {
            corners.push_back(brep.findVertex(brep.findEdge(brep.findEdgeUse(use)->edge)->start)->position);
        }
    }
    return corners;
}

double faceIdArea(const Brep& brep, const FaceId& face) { return testing::faceArea(brep, *brep.findFace(face)); }

// A square pyramid: base [0, 2]^2 at z = 0, apex (1, 1, 2). Faces in order:
// base, then the triangles on the sides y = 0, x = 2, y = 2, x = 0. Opposite
// triangles meet only at the apex.
PlanarSolid makePyramid(std::uint64_t idNamespace) {
    BrepBuilder builder(idNamespace, {}, testing::generousLimits());
    const std::array<Point3, 5> points{Point3(0, 0, 0), Point3(2, 0, 0), Point3(2, 2, 0), Point3(0, 2, 0),
                                       Point3(1, 1, 2)};
    std::array<VertexId, 5> vertices;
    for (std::size_t i = 0; i < 5; ++i) vertices[i] = builder.addVertex(points[i]);
    std::map<std::pair<std::size_t, std::size_t>, EdgeId> edges;
    auto edgeUse = [&](std::size_t a, std::size_t b) {
        const bool forward = a < b;
        const auto key = forward ? std::pair{a, b} : std::pair{b, a};
        auto found = edges.find(key);
        if (found == edges.end()) {
            const Point3 from = points[key.first];
            const Point3 to = points[key.second];
            const CurveId line = builder.addLine(from, Direction3(to - from), {0.0, (to - from).length()});
            found = edges.emplace(key, builder.addEdge(line, vertices[key.first], vertices[key.second])).first;
        }
        return builder.addEdgeUse(found->second, forward);
    };
    const std::vector<std::vector<std::size_t>> cycles{{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    std::vector<FaceId> faces;
    for (const auto& cycle : cycles) {
        std::vector<EdgeUseId> uses;
        for (std::size_t k = 0; k < cycle.size(); ++k) uses.push_back(edgeUse(cycle[k], cycle[(k + 1) % cycle.size()]));
        const Point3 a = points[cycle[0]];
        const geometry::Vector3 normal = geometry::cross(points[cycle[1]] - a, points[cycle[2]] - a);
        const SurfaceId plane = builder.addPlane(a, Direction3(normal), Direction3(points[cycle[1]] - a));
        const FaceBoundId bound = builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true);
        faces.push_back(builder.addFace(plane, {bound}, true));
    }
    const ShellId shell = builder.addShell(std::move(faces), std::nullopt, ShellRole::outer, true);
    const BodyId body = builder.addBody({shell}, true);
    BrepBuildResult built = builder.build();
    if (!built.brep) throw std::runtime_error("pyramid fixture did not build");
    return {built.brep, body};
}

struct SheetCheck {
    std::size_t faces;
    double area;
};

// Every body a sheet, the B-rep valid, every result face traced to the target
// face it copies with the same area, and the sheets in the order given.
void expectSheets(const SurfaceOperationResult& result, const PlanarSolid& target,
                  const std::vector<SheetCheck>& sheets) {
    ASSERT_TRUE(result.brep) << result.code << ": " << result.message;
    EXPECT_EQ(result.code, "face_delete_ready");
    EXPECT_EQ(result.message, "Delete Face");
    const Brep& brep = *result.brep;
    EXPECT_TRUE(validateBrep(brep, BrepValidationPolicy{}).valid);
    ASSERT_EQ(brep.storage.bodies.size(), sheets.size());
    std::map<FaceId, FaceId> sourceOf;
    for (const ResultFaceSource& origin : result.faceOrigins) {
        EXPECT_EQ(origin.operand, (IdentityWords{1, 31}));
        sourceOf.emplace(origin.resultFace, origin.sourceFace);
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const Body& body = brep.storage.bodies[i];
        EXPECT_FALSE(body.solid);
        const std::vector<FaceId> faces = bodyFaceIds(brep, body.id);
        EXPECT_EQ(faces.size(), sheets[i].faces) << "sheet " << i;
        double area = 0.0;
        for (const FaceId& face : faces) {
            EXPECT_EQ(face.namespaceWord(), kResultNamespace);
            ASSERT_TRUE(sourceOf.contains(face));
            const double copied = faceIdArea(brep, face);
            EXPECT_NEAR(copied, faceIdArea(*target.brep, sourceOf.at(face)), 1e-12);
            area += copied;
        }
        EXPECT_NEAR(area, sheets[i].area, 1e-12) << "sheet " << i;
    }
    EXPECT_EQ(result.faceOrigins.size(), brep.storage.faces.size());
}

TEST(DeleteFacesTest, RemainingFacesBecomeOneSheetPerEdgeConnectedGroup) {
    // Block 4 x 3 x 2; makeBlock lists the faces bottom, top, then the sides.
    const PlanarSolid block = testing::makeBlock(7, 0, 0, 0, 4, 3, 2);
    const std::vector<FaceId> faces = bodyFaceIds(*block.brep, block.body);
    ASSERT_EQ(faces.size(), 6u);
    auto faceAt = [&](double z) {
        for (const FaceId& face : faces) {
            bool all = true;
            for (const Point3& p : faceCorners(*block.brep, face)) all = all && p.z() == z;
            if (all) return face;
        }
        return FaceId();
    };
    const FaceId bottom = faceAt(0.0);
    const FaceId top = faceAt(2.0);
    std::vector<FaceId> sides;
    for (const FaceId& face : faces) {
        if (face != bottom && face != top) sides.push_back(face);
    }
    const double total = 2 * (4 * 3 + 4 * 2 + 3 * 2);

    {
        SCOPED_TRACE("top deleted: one open sheet of five faces");
        const std::vector<FaceId> chosen{top};
        expectSheets(deleteFaces(operandOfSolid(block), chosen, kResultNamespace, {}, {}), block,
                     {{5, total - 12}});
    }
    {
        SCOPED_TRACE("the four sides deleted: top and bottom apart, in kept-face order");
        const auto result = deleteFaces(operandOfSolid(block), sides, kResultNamespace, {}, {});
        expectSheets(result, block, {{1, 12}, {1, 12}});
        ASSERT_EQ(result.faceOrigins.size(), 2u);
        const auto bottomFirst = std::find(faces.begin(), faces.end(), bottom) < std::find(faces.begin(), faces.end(), top);
        EXPECT_EQ(result.faceOrigins[0].sourceFace, bottomFirst ? bottom : top);
        EXPECT_EQ(result.faceOrigins[1].sourceFace, bottomFirst ? top : bottom);
    }
    {
        SCOPED_TRACE("nothing deleted: the faces close up, and the body is still a sheet");
        expectSheets(deleteFaces(operandOfSolid(block), {}, kResultNamespace, {}, {}), block, {{6, total}});
    }
}

TEST(DeleteFacesTest, DeletingTheWallsOfAHoleLeavesTheBlockOpenThere) {
    // 10 x 10 x 2 plate with a 2 x 2 square hole about (5, 5): its four walls
    // go, the plate's faces stay one sheet with a window in top and bottom.
    const PlanarSolid plate =
        testing::makePrism(8, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 2, {testing::squareHole(1, 5, 5)});
    std::vector<FaceId> walls;
    for (const FaceId& face : bodyFaceIds(*plate.brep, plate.body)) {
        bool inside = true;
        for (const Point3& p : faceCorners(*plate.brep, face)) {
            inside = inside && std::abs(p.x() - 5) <= 1 && std::abs(p.y() - 5) <= 1;
        }
        if (inside) walls.push_back(face);
    }
    ASSERT_EQ(walls.size(), 4u);
    const double kept = 2 * (100 - 4) + 4 * 10 * 2;
    expectSheets(deleteFaces(operandOfSolid(plate), walls, kResultNamespace, {}, {}), plate, {{6, kept}});
}

TEST(DeleteFacesTest, FacesMeetingOnlyAtAVertexAreSeparateSheets) {
    const PlanarSolid pyramid = makePyramid(12);
    const std::vector<FaceId> faces = bodyFaceIds(*pyramid.brep, pyramid.body);
    ASSERT_EQ(faces.size(), 5u);
    // Keep the triangles on y = 0 and y = 2: they share only the apex.
    const std::vector<FaceId> chosen{faces[0], faces[2], faces[4]};
    const double triangle = 0.5 * 2 * std::sqrt(4.0 + 1.0);
    expectSheets(deleteFaces(operandOfSolid(pyramid), chosen, kResultNamespace, {}, {}), pyramid,
                 {{1, triangle}, {1, triangle}});
}

TEST(DeleteFacesTest, RefusalsLeaveNoBrep) {
    const PlanarSolid block = testing::makeBlock(7, 0, 0, 0, 4, 3, 2);
    const PlanarSolid other = testing::makeBlock(9, 10, 0, 0, 11, 1, 1);
    const std::vector<FaceId> faces = bodyFaceIds(*block.brep, block.body);
    const std::vector<FaceId> withForeign{faces[0], bodyFaceIds(*other.brep, other.body)[0]};
    SolidUnionOperand missingBody = operandOfSolid(block);
    missingBody.body = BodyId(7, 999999);
    SolidUnionOperand noBrep = operandOfSolid(block);
    noBrep.brep = nullptr;

    struct Case {
        const char* name;
        SolidUnionOperand target;
        std::vector<FaceId> chosen;
        std::function<bool()> cancel;
        const char* code;
        const char* message;
    };
    const std::vector<Case> cases{
        {"body not in its B-rep", missingBody, {}, {}, "face_body_missing", "The body is missing"},
        {"no B-rep", noBrep, {}, {}, "face_body_missing", "The body is missing"},
        {"a face of another body", operandOfSolid(block), withForeign, {}, "face_missing",
         "A chosen face is not on the body"},
        {"every face", operandOfSolid(block), faces, {}, "face_delete_all",
         "Deleting every face leaves nothing; keep at least one face"},
        {"cancelled copy", operandOfSolid(block), {faces[0]}, [] { return true; }, "union_cancelled", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceOperationResult result = deleteFaces(c.target, c.chosen, kResultNamespace, {}, c.cancel);
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_TRUE(result.faceOrigins.empty());
        EXPECT_EQ(result.code, c.code);
        if (c.message != nullptr) {
            EXPECT_EQ(result.message, c.message);
        }
        EXPECT_FALSE(result.message.empty());
    }
}

}  // namespace delete_faces_test
}  // namespace morvi::topology
