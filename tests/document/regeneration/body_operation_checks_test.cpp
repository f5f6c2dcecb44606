// The rules of body operation parameters, each refusal with its text and the
// boundary values around it; the Move Body a drag becomes, checked against
// the reference library's rotation of the same axis and angle.

#include "document/regeneration/body_operation_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "document/features/body_operation_features.h"
#include "document/regeneration/move_body_parameters.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "tests/document/fixtures/failure_text.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#endif

namespace morvi::document {
namespace {

using K = FeatureKind;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string checkText(FeatureKind kind, const BodyOperationParameters& p) {
    return testing::failureText([&] { checkBodyOperationParameters(kind, p); });
}

BodyOperationParameters withSources(std::size_t count) {
    BodyOperationParameters p;
    for (std::size_t i = 0; i < count; ++i) p.sources.push_back(BodyId(5, 100 + i));
    return p;
}

struct RuleCase {
    const char* name;
    FeatureKind kind;
    std::function<void(BodyOperationParameters&)> set;
    std::string expected;
};

BodyOperationParameters patternOf(BodyOperationParameters p) {
    p.axis = EntityId(5, 902);
    return p;
}

TEST(BodyOperationChecks, RulesRefuseWithTheirTexts) {
    const auto faceOp = [](BodyOperationParameters& p) { p.faces = {FaceId(5, 1)}; };
    const auto flange = [](BodyOperationParameters& p) {
        p.edges = {EdgeId(5, 1)};
        p.angle = 90;
    };
    const RuleCase cases[] = {
        {"copy passes", K::copyBodies, [](auto&) {}, "ok"},
        {"kind first", static_cast<K>(7), [](auto& p) { p.sources.clear(); }, "body_operation_kind_invalid"},
        {"kind far above 64", static_cast<K>(200), [](auto&) {}, "body_operation_kind_invalid"},
        {"no sources", K::copyBodies, [](auto& p) { p.sources.clear(); },
         "body_operation_sources_required: choose one or more bodies"},
        {"257 sources", K::deleteBodies, [](auto& p) { p = withSources(257); },
         "body_operation_sources_limit: choose at most 256 bodies"},
        {"same body apart", K::copyBodies,
         [](auto& p) {
             p.sources = {BodyId(5, 1), BodyId(5, 2), BodyId(5, 1)};
         },
         "body_operation_sources_invalid: choose each body once"},
        {"invalid source", K::copyBodies, [](auto& p) { p.sources = {BodyId(0, 1)}; },
         "body_operation_sources_invalid: choose each body once"},
        {"pattern count 1", K::patternBodies, [](auto& p) { p = patternOf(p), p.count = 1; },
         "body_pattern_count_invalid: use 2 to 256 instances"},
        {"pattern count 257", K::patternBodies, [](auto& p) { p = patternOf(p), p.count = 257; },
         "body_pattern_count_invalid: use 2 to 256 instances"},
        {"pattern without direction", K::patternBodies, [](auto&) {},
         "body_pattern_axis_required: choose a direction or axis"},
        {"pattern sketch without entity", K::patternBodies, [](auto& p) { p.directionSketch = FeatureId(5, 3); },
         "body_pattern_axis_required: choose a direction or axis"},
        {"pattern two directions", K::patternBodies, [](auto& p) { p = patternOf(p), p.directionFace = FaceId(5, 3); },
         "body_pattern_axis_required: choose a direction or axis"},
        {"pattern type 2", K::patternBodies, [](auto& p) { p = patternOf(p), p.patternType = 2; },
         "body_pattern_type_invalid"},
        {"pattern NaN spacing", K::patternBodies, [](auto& p) { p = patternOf(p), p.spacing = nan; },
         "body_pattern_spacing_invalid: use a positive spacing"},
        {"circular 0.5 degrees", K::patternBodies, [](auto& p) { p = patternOf(p), p.patternType = 1, p.angle = 0.5; },
         "body_pattern_angle_invalid: use a total angle from 1 to 360 degrees"},
        {"100 sources times 2 copies", K::patternBodies, [](auto& p) { p = patternOf(withSources(100)), p.count = 3; },
         "ok"},
        {"129 sources times 2 copies", K::patternBodies, [](auto& p) { p = patternOf(withSources(129)), p.count = 3; },
         "body_operation_output_limit: a feature creates at most 256 bodies"},
        {"mirror without plane", K::mirrorBodies, [](auto&) {}, "body_mirror_plane_required: choose a mirror plane"},
        {"copy infinite offset", K::copyBodies, [](auto& p) { p.offset.y = std::numeric_limits<double>::infinity(); },
         "body_copy_offset_invalid: use a finite offset"},
        {"flatten two", K::flattenSheetMetal, [](auto& p) { p = withSources(2); },
         "sheet_metal_body_required: Flatten takes one sheet metal body"},
        {"flange passes", K::edgeFlange, flange, "ok"},
        {"flange repeated edge", K::edgeFlange, [&](auto& p) { flange(p), p.edges.push_back(EdgeId(5, 1)); },
         "sheet_metal_edge_invalid: choose from 1 to 64 edges"},
        {"hem repeated edge", K::hem,
         [](auto& p) {
             p.edges = {EdgeId(5, 1), EdgeId(5, 1)};
         },
         "sheet_metal_edge_invalid: choose from 1 to 64 edges"},
        {"hem NaN radius", K::hem, [](auto& p) { p.edges = {EdgeId(5, 1)}, p.bend.bendRadius = nan; },
         "sheet_metal_bend_invalid: the flange's radius or placement is not valid"},
        {"hem ignores the angle", K::hem, [](auto& p) { p.edges = {EdgeId(5, 1)}, p.angle = 360; }, "ok"},
        {"flange angle 180", K::edgeFlange, [&](auto& p) { flange(p), p.angle = 180; },
         "sheet_metal_bend_invalid: the Angle must be from 1 to 179 degrees"},
        {"flange placement 3", K::edgeFlange, [&](auto& p) { flange(p), p.bend.flangePlacement = 3; },
         "sheet_metal_bend_invalid: the flange's radius or placement is not valid"},
        {"fold with fixed face", K::foldFlatPattern, [](auto& p) { p.fixedFace = FaceId(5, 4); },
         "sheet_metal_not_flat: Fold takes one flat pattern"},
        {"tab descending keys", K::tab,
         [](auto& p) {
             p.toolSketch = FeatureId(5, 8), p.regions = {"b", "a"};
         },
         "sheet_metal_tab_invalid: the chosen regions are not valid"},
        {"tab equal keys", K::tab,
         [](auto& p) {
             p.toolSketch = FeatureId(5, 8), p.regions = {"a", "a"};
         },
         "sheet_metal_tab_invalid: the chosen regions are not valid"},
        {"tab prefix first", K::tab,
         [](auto& p) {
             p.toolSketch = FeatureId(5, 8), p.regions = {"a", "ab"};
         },
         "ok"},
        {"regions off a tab", K::copyBodies, [](auto& p) { p.regions = {"a"}; },
         "sheet_metal_tab_invalid: only a Tab takes a sketch's regions"},
        {"jog without sketch", K::jog, [](auto& p) { p.angle = 90; },
         "sheet_metal_line_invalid: choose the sketch that holds the jog's line"},
        {"bend position 4", K::sketchedBend,
         [](auto& p) { p.toolSketch = FeatureId(5, 8), p.angle = 90, p.bendPosition = 4; },
         "sheet_metal_bend_invalid: the bend's radius or its place about the line is not valid"},
        {"scale 1.0000005", K::scaleBodies, [](auto& p) { p.factor = 1.0000005; },
         "body_scale_factor_invalid: use a factor from 0.001 to 1000 that is not 1"},
        {"scale 1.000002", K::scaleBodies, [](auto& p) { p.factor = 1.000002; }, "ok"},
        {"move -360", K::moveBodies, [](auto& p) { p.angle = -360; }, "ok"},
        {"move 361", K::moveBodies, [](auto& p) { p.angle = 361; },
         "body_move_angle_invalid: use an angle from -360 to 360 degrees"},
        {"move without direction", K::moveBodies,
         [](auto& p) {
             p.angle = 0, p.rotationDirection = {0, 0, 0};
         },
         "body_move_axis_invalid: the rotation axis needs a direction"},
        {"move two axes", K::moveBodies, [](auto& p) { p.axis = EntityId(5, 902), p.directionEdge = EdgeId(5, 9); },
         "body_move_axis_invalid: choose one rotation axis"},
        {"direction edge on a copy", K::copyBodies, [](auto& p) { p.directionEdge = EdgeId(5, 9); },
         "body_operation_faces_invalid: only face operations take faces"},
        {"faces on a copy", K::copyBodies, faceOp, "body_operation_faces_invalid: only face operations take faces"},
        {"face op two bodies", K::deleteFaces, [&](auto& p) { p = withSources(2), faceOp(p); },
         "face_target_invalid: choose faces of one solid body"},
        {"face op repeated face", K::deleteFaces,
         [](auto& p) {
             p.faces = {FaceId(5, 1), FaceId(5, 1)};
         },
         "faces_required: choose one or more faces, each once"},
        {"draft 90", K::draft,
         [&](auto& p) {
             faceOp(p), p.plane = BodyOperationPlane{BodyOperationPlane::Kind::face, EntityId(5, 3)}, p.angle = 90;
         },
         "face_draft_angle: use an angle greater than 0 and less than 90 degrees"},
        {"rotate 180", K::rotateFace, [&](auto& p) { faceOp(p), p.hingeEdge = EdgeId(5, 4), p.angle = 180; },
         "face_rotate_angle: use an angle greater than 0 and less than 180 degrees"},
        {"hinge off a rotate", K::shell, [&](auto& p) { faceOp(p), p.hingeEdge = EdgeId(5, 4); },
         "face_hinge_invalid: only Rotate Face takes a hinge"},
        {"translate without direction", K::moveFaces, faceOp,
         "face_direction_required: choose an edge, an axis, a sketch line or a round face"},
        {"direction on an offset face", K::offsetFaces, [&](auto& p) { faceOp(p), p.directionFace = FaceId(5, 6); },
         "face_direction_invalid: only Translate takes a direction"},
        {"offset surface zero", K::offsetSurfaces, [](auto& p) { p.distance = 0; },
         "offset_distance_invalid: use a non-zero offset distance"},
        {"thicken direction 3", K::thicken, [](auto& p) { p.thickenDirection = 3; },
         "thicken_direction_invalid: use Along normal, Opposite or Both sides"},
        {"direction off thicken", K::copyBodies, [](auto& p) { p.thickenDirection = 1; },
         "thicken_direction_invalid: only Thicken takes a direction"},
        {"fill without edges", K::edgeLoopFill, [](auto&) {},
         "fill_edges_required: choose the edges of one closed loop"},
        {"edges off fill", K::shell, [&](auto& p) { faceOp(p), p.edges = {EdgeId(5, 1)}; },
         "body_operation_edges_invalid: only Fill takes edges"},
        {"join one", K::joinSurfaces, [](auto&) {}, "join_inputs_invalid: choose two or more surface bodies"},
        {"split by a plane", K::splitBodies, [](auto& p) { p.toolPlane = EntityId(5, 904); },
         "surface_tool_required: choose a tool surface"},
        {"split by itself", K::splitBodies, [](auto& p) { p.tool = p.sources.front(); },
         "surface_tool_invalid: the tool cannot also be a target"},
        {"trim keeping all", K::trimSurface, [](auto& p) { p.tool = BodyId(5, 77); },
         "trim_keep_invalid: keep Side A or Side B"},
        {"split keep 3", K::splitBodies, [](auto& p) { p.tool = BodyId(5, 77), p.keep = 3; }, "surface_keep_invalid"},
    };
    for (const RuleCase& c : cases) {
        BodyOperationParameters p = withSources(1);
        c.set(p);
        EXPECT_EQ(checkText(c.kind, p), c.expected) << c.name;
    }
}

TEST(BodyOperationChecks, NamesEveryOperationKind) {
    EXPECT_EQ(bodyOperationName(K::moveFaces), "Translate Face");
    EXPECT_EQ(bodyOperationName(K::scaleBodies), "Scale Body");
    EXPECT_EQ(bodyOperationName(K::extrude), "Body Operation");
    int named = 0;
    for (std::uint32_t k = 1; k <= 52; ++k) {
        const auto kind = static_cast<FeatureKind>(k);
        EXPECT_EQ(bodyOperationName(kind) != "Body Operation", isBodyOperationKind(kind)) << k;
        named += isBodyOperationKind(kind) ? 1 : 0;
        EXPECT_EQ(isBodyInstanceKind(kind), isBodyOperationKind(kind) && k != 15 && k != 30) << k;
    }
    EXPECT_EQ(named, 26);
}

TEST(MoveBodyParameters, SmallRotationsAndPureTranslations) {
    const BodyId body(5, 40);
    const geometry::Point3 centre(1, 2, 3);
    const auto rotationZ = [](double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return geometry::Transform3::fromMatrix({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    };
    EXPECT_FALSE(moveBodyParametersFromTransform(body, geometry::Transform3::identity(), centre));
    // About the origin, not the centre: the offset keeps the motion whole.
    EXPECT_TRUE(moveBodyParametersFromTransform(body, rotationZ(1e-13), geometry::Point3(0, 0, 0)) == std::nullopt);
    const auto tiny = moveBodyParametersFromTransform(body, rotationZ(1e-10), geometry::Point3(0, 0, 0));
    ASSERT_TRUE(tiny);
    EXPECT_DOUBLE_EQ(tiny->angle, 6e-9);
    const auto half = moveBodyParametersFromTransform(body, rotationZ(std::numbers::pi), geometry::Point3(0, 0, 0));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->angle, 180.0);
    EXPECT_EQ(half->rotationDirection, (BodyOperationVector{0, 0, 1}));
    EXPECT_EQ(half->sources, std::vector<BodyId>{body});
    const auto shift = moveBodyParametersFromTransform(
        body, geometry::Transform3::fromMatrix({1, 0, 0, 2.5, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1}), centre);
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->angle, 0.0);
    EXPECT_FALSE(std::signbit(shift->offset.y));
    EXPECT_EQ(shift->offset, (BodyOperationVector{2.5, 0, -1}));
    EXPECT_NO_THROW(checkBodyOperationParameters(K::moveBodies, *shift));
}

#ifdef MORVI_TEST_WITH_OCCT

geometry::Transform3 transformOf(const gp_Trsf& t) {
    std::array<double, 16> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[std::size_t(4 * r + c)] = t.Value(r + 1, c + 1);
    m[15] = 1.0;
    return geometry::Transform3::fromMatrix(m);
}

// The parameters' rotation about their centre, then their offset.
gp_Trsf motionOf(const BodyOperationParameters& p) {
    gp_Trsf rotation;
    const BodyOperationVector& d = p.rotationDirection;
    rotation.SetRotation(
        gp_Ax1(gp_Pnt(p.rotationCentre.x, p.rotationCentre.y, p.rotationCentre.z), gp_Dir(d.x, d.y, d.z)),
        p.angle * std::numbers::pi / 180.0);
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(p.offset.x, p.offset.y, p.offset.z));
    return shift * rotation;
}

void expectSameMotion(const gp_Trsf& expected, const gp_Trsf& actual, double tolerance) {
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_NEAR(actual.Value(r, c), expected.Value(r, c), tolerance) << r << c;
}

// Angles in whole thousandths of a degree, which the rounding to 1e-9 keeps.
TEST(MoveBodyParameters, RandomRotationsAndNearHalfTurnsGiveTheMotionBack) {
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> milliDegrees(1, 359999);
    const BodyId body(5, 40);
    for (int i = 0; i < 200; ++i) {
        const gp_Dir axis(unit(random), unit(random), unit(random) + 1e-3);
        double degrees = milliDegrees(random) / 1000.0;
        if (i % 4 == 0) degrees = 180.0;
        if (i % 4 == 1) degrees = 180.0 - 2e-7 * 180.0 / std::numbers::pi;  // 2e-7 rad short of a half turn
        gp_Trsf rotation;
        const gp_Pnt centre(unit(random) * 10, unit(random) * 10, unit(random) * 10);
        rotation.SetRotation(gp_Ax1(gp_Pnt(unit(random), unit(random), unit(random)), axis),
                             degrees * std::numbers::pi / 180.0);
        gp_Trsf shift;
        shift.SetTranslation(gp_Vec(unit(random) * 5, 0.25, -3));
        const gp_Trsf motion = shift * rotation;
        const auto p = moveBodyParametersFromTransform(body, transformOf(motion),
                                                       geometry::Point3(centre.X(), centre.Y(), centre.Z()));
        ASSERT_TRUE(p);
        SCOPED_TRACE(i);
        // The angle is rounded to 1e-9 degrees, the offset and centre to 1e-9.
        const double tolerance = 1e-8;
        expectSameMotion(motion, motionOf(*p), tolerance);
        {
            gp_Trsf reference;
            const BodyOperationVector& d = p->rotationDirection;
            reference.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(d.x, d.y, d.z)), p->angle * std::numbers::pi / 180.0);
            gp_Trsf rotationAtOrigin;
            rotationAtOrigin.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), axis), degrees * std::numbers::pi / 180.0);
            // Off a whole thousandth the rounding of the angle to 1e-9 degrees
            // (under 1e-11 rad) is all that may differ.
            const double rotationTolerance = i % 4 == 1 ? 2e-11 : 1e-12;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c)
                    EXPECT_NEAR(reference.Value(r, c), rotationAtOrigin.Value(r, c), rotationTolerance) << r << c;
        }
    }
}

#endif

}  // namespace
}  // namespace morvi::document
