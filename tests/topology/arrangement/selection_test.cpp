#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/arrangement/face_region_selection.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::topology {
namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

// The storage moved by `offset`: vertices, lines and planes (the plane
// frames move with their origins, so p-curves stay valid).
BrepStorage translated(BrepStorage storage, const Vector3& offset) {
    for (Vertex& v : storage.vertices) v.position = v.position + offset;
    for (geometry::AnalyticCurve& curve : storage.curves) {
        const auto& line = std::get<geometry::StraightLineCurve>(curve.value());
        curve = geometry::StraightLineCurve(line.id(), line.origin() + offset, line.direction(), line.domain());
    }
    for (geometry::AnalyticSurface& surface : storage.surfaces) {
        const auto& plane = std::get<geometry::PlanarSurface>(surface.value());
        const geometry::AxisPlacement3& frame = plane.placement();
        surface = geometry::PlanarSurface::fromStoredFrame(plane.id(), frame.origin() + offset,
                                                           geometry::Direction3(frame.axis()),
                                                           geometry::Direction3(frame.xDirection()));
    }
    return storage;
}

// The centre of the face's trim box: inside for the rectangular box faces.
ParameterPoint2 faceCentre(const Brep& brep, const FaceId& face) {
    const NativeFaceTrims trims = resolveNativeFaceTrims(brep, face, 20000, {}, 200000, 7.8125e-8, 0, 0);
    EXPECT_TRUE(trims.ready()) << trims.message;
    double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
    for (const auto& loop : trims.loops)
        for (const auto& o : loop.occurrences) {
            const auto b = geometry::parameterBounds(o.curve, {o.lower, o.upper});
            u0 = std::min(u0, b.u.lower);
            u1 = std::max(u1, b.u.upper);
            v0 = std::min(v0, b.v.lower);
            v1 = std::max(v1, b.v.upper);
        }
    return {(u0 + u1) / 2, (v0 + v1) / 2};
}

struct Scene {
    std::vector<SolidUnionOperand> operands;
    std::vector<NativeBooleanFaceRegion> regions;
};

// Box A = [0, 2]^3 and box B = A moved by `offset`, both placed at identity;
// regions keyed 1-6 (A) and 11-16 (B) in the face order z-, z+, y-, y+, x-, x+.
Scene twoBoxes(const Vector3& offset) {
    Scene scene;
    const auto a = validation_testing::publish(validation_testing::boxStorage(2, 2, 2));
    const auto b = validation_testing::publish(translated(validation_testing::boxStorage(2, 2, 2), offset));
    const IdentityWords ida{7, 1}, idb{7, 2};
    scene.operands.push_back({ida, a, a->storage.bodies[0].id, geometry::Transform3::identity()});
    scene.operands.push_back({idb, b, b->storage.bodies[0].id, geometry::Transform3::identity()});
    for (int i = 0; i < 6; ++i) {
        const FaceId fa = a->storage.faces[static_cast<std::size_t>(i)].id;
        const FaceId fb = b->storage.faces[static_cast<std::size_t>(i)].id;
        scene.regions.push_back({static_cast<std::uint64_t>(1 + i), ida, a, fa, faceCentre(*a, fa), 1e-7});
        scene.regions.push_back({static_cast<std::uint64_t>(11 + i), idb, b, fb, faceCentre(*b, fb), 1e-7});
    }
    return scene;
}

BooleanFaceSelection select(SolidBooleanOperation op, const Scene& scene, std::function<bool()> cancel = {},
                            const PreparedSolidMap* prepared = nullptr, SolidClassificationLimits limits = {}) {
    return selectNativeBooleanFaceRegions(op, scene.operands, scene.regions, BrepValidationPolicy{}, limits,
                                          std::move(cancel), prepared);
}

std::vector<std::uint64_t> keysOf(const BooleanFaceSelection& s) {
    std::vector<std::uint64_t> keys;
    for (const auto& r : s.regions) keys.push_back(r.key);
    return keys;
}

std::vector<std::uint64_t> reversedKeys(const BooleanFaceSelection& s) {
    std::vector<std::uint64_t> keys;
    for (const auto& r : s.regions)
        if (r.reversed) keys.push_back(r.key);
    return keys;
}

const Vector3 overlap(0.7, 0.6, 0.5);

TEST(FaceSelectionTest, EachOperationKeepsItsRegions) {
    const Scene scene = twoBoxes(overlap);
    struct Case {
        SolidBooleanOperation op;
        std::vector<std::uint64_t> kept;
        std::vector<std::uint64_t> reversed;
    };
    const Case cases[] = {
        {SolidBooleanOperation::unite, {1, 3, 5, 12, 14, 16}, {}},
        {SolidBooleanOperation::intersect, {2, 4, 6, 11, 13, 15}, {}},
        {SolidBooleanOperation::subtract, {1, 3, 5, 11, 13, 15}, {11, 13, 15}},
    };
    for (const Case& c : cases) {
        const BooleanFaceSelection s = select(c.op, scene);
        ASSERT_EQ(s.code, "boolean_faces_selected") << s.message;
        EXPECT_EQ(s.message, "Native prepared face regions classified for the Boolean operation");
        EXPECT_EQ(keysOf(s), c.kept);
        EXPECT_EQ(reversedKeys(s), c.reversed);
    }
}

TEST(FaceSelectionTest, OrderSharedSolidsAndASingleOperand) {
    Scene scene = twoBoxes(overlap);
    std::reverse(scene.regions.begin(), scene.regions.end());
    PreparedSolidMap prepared;
    for (const auto& o : scene.operands)
        prepared.emplace(o.identity, PreparedNativeSolid(o.brep, o.body, BrepValidationPolicy{},
                                                         SolidClassificationLimits{}, {}, true, false));
    const BooleanFaceSelection shared = select(SolidBooleanOperation::subtract, scene, {}, &prepared);
    EXPECT_EQ(keysOf(shared), (std::vector<std::uint64_t>{1, 3, 5, 11, 13, 15}));

    Scene alone = twoBoxes(overlap);
    alone.operands.resize(1);
    alone.regions.erase(
        std::remove_if(alone.regions.begin(), alone.regions.end(), [](const auto& r) { return r.key > 10; }),
        alone.regions.end());
    const BooleanFaceSelection single = select(SolidBooleanOperation::subtract, alone);
    EXPECT_EQ(keysOf(single), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(reversedKeys(single).empty());
}

TEST(FaceSelectionTest, WitnessOnAnotherBoundaryIsRetriedFromRevision18) {
    // B sits on A's top face, so A's top witness lies on B's bottom face.
    const Scene scene = twoBoxes(Vector3(0.7, 0.6, 2.0));
    {
        const GeometryRevisionScope old(17);
        const BooleanFaceSelection s = select(SolidBooleanOperation::unite, scene);
        EXPECT_NE(s.code, "boolean_faces_selected");
        EXPECT_FALSE(s.code.empty());
        EXPECT_TRUE(s.regions.empty());
    }
    const GeometryRevisionScope current(21);
    const BooleanFaceSelection s = select(SolidBooleanOperation::unite, scene);
    ASSERT_EQ(s.code, "boolean_faces_selected") << s.message;
    const auto keys = keysOf(s);
    EXPECT_TRUE(std::count(keys.begin(), keys.end(), 2u));
}

TEST(FaceSelectionTest, RefusedInputs) {
    const Scene base = twoBoxes(overlap);
    struct Case {
        std::string name;
        Scene scene;
        SolidBooleanOperation op;
        std::string code;
        std::string message;
    };
    auto edited = [&](auto edit) {
        Scene s = base;
        edit(s);
        return s;
    };
    const std::string input = "boolean_region_input";
    const std::string operand = "Invalid or repeated native Boolean operand";
    const std::string region = "Invalid or repeated prepared face-region identity";
    const std::vector<Case> cases = {
        {"operation", base, static_cast<SolidBooleanOperation>(3), "boolean_operation",
         "Unknown native face-selection operation"},
        {"no operands", edited([](Scene& s) { s.operands.clear(); }), SolidBooleanOperation::unite, input,
         "Missing operands or face-region budget exceeded"},
        {"zero identity", edited([](Scene& s) {
             s.operands[1].identity = {0, 2};
         }),
         SolidBooleanOperation::unite, input, operand},
        {"no brep", edited([](Scene& s) { s.operands[1].brep = nullptr; }), SolidBooleanOperation::unite, input,
         operand},
        {"no body", edited([](Scene& s) { s.operands[1].body = BodyId(99, 99); }), SolidBooleanOperation::unite, input,
         operand},
        {"repeated operand", edited([](Scene& s) { s.operands[1].identity = s.operands[0].identity; }),
         SolidBooleanOperation::unite, input, operand},
        {"scaled", edited([](Scene& s) {
             s.operands[1].placement =
                 geometry::Transform3::fromAxes({1.000001, 0, 0}, {0, 1.000001, 0}, {0, 0, 1.000001}, Point3(0, 0, 0));
         }),
         SolidBooleanOperation::unite, "union_placement", "Native face selection requires rigid operand placements"},
        {"zero key", edited([](Scene& s) { s.regions[3].key = 0; }), SolidBooleanOperation::unite, input, region},
        {"repeated key", edited([](Scene& s) { s.regions[3].key = s.regions[2].key; }), SolidBooleanOperation::unite,
         input, region},
        {"stranger", edited([](Scene& s) {
             s.regions[3].operand = {7, 9};
         }),
         SolidBooleanOperation::unite, input, region},
        {"no region brep", edited([](Scene& s) { s.regions[3].brep = nullptr; }), SolidBooleanOperation::unite, input,
         region},
    };
    for (const Case& c : cases) {
        const BooleanFaceSelection s = select(c.op, c.scene);
        EXPECT_EQ(s.code, c.code) << c.name;
        EXPECT_EQ(s.message, c.message) << c.name;
        EXPECT_TRUE(s.regions.empty()) << c.name;
    }

    SolidClassificationLimits few;
    few.maxFaces = 11;
    EXPECT_EQ(select(SolidBooleanOperation::unite, base, {}, nullptr, few).message,
              "Missing operands or face-region budget exceeded");

    Scene outside = base;
    outside.regions[0].witness = ParameterPoint2(1e3, 1e3);
    const BooleanFaceSelection off = select(SolidBooleanOperation::unite, outside);
    EXPECT_EQ(off.code, "boolean_region_witness");
    EXPECT_EQ(off.message.rfind("Prepared face-region witness is not a resolved trim interior", 0), 0u);

    int asked = 0;
    const BooleanFaceSelection cancelled = select(SolidBooleanOperation::unite, base, [&] { return ++asked >= 3; });
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Native face selection cancelled");
    EXPECT_EQ(asked, 3);

    BrepValidationPolicy broken;
    broken.tolerance.linear = -1.0;
    const BooleanFaceSelection invalid = selectNativeBooleanFaceRegions(SolidBooleanOperation::unite, base.operands,
                                                                        base.regions, broken, {}, {}, nullptr);
    EXPECT_EQ(invalid.code, "boolean_region_invalid");
    EXPECT_FALSE(invalid.message.empty());
}

}  // namespace
}  // namespace morvi::topology
