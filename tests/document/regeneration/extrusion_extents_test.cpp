// The interval an extrude sweeps along its sketch normal, as one table of
// extents over a plate target whose material reaches from -3 to 7, and the
// refusals of each extent.

#include "document/regeneration/extrusion_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "document/refresh/world_points.h"
#include "document/regeneration/extrusion_sources.h"
#include "document/regeneration/revolve_axis.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::RegenerationState;
using Interval = std::pair<double, double>;

struct ExtentFixture {
    RegenerationState s;
    FeatureId target;  // material from z = -3 to 7
    FeatureId wall;    // top face at z = 12, a side face at x = 60
    SketchFeature sketch = testing::rectangleSketch(0, 0, 2, 2);

    ExtentFixture() {
        target = s.addBox(0, 0, 10, 10, -3, 7);
        wall = s.addBox(50, 0, 60, 10, 0, 12);
    }

    [[nodiscard]] FaceId faceOfWallAt(double x, double z) const {
        const BrepBodyRecord& body = s.body(s.bodyOf(wall));
        const auto& brep = *std::get<ExtrusionFeature>(s.state.findFeature(wall)->value).brep;
        for (const BrepBodyFaceEntry& entry : body.faces) {
            for (const topology::Face& face : brep.storage.faces) {
                if (face.id != entry.brepFace) continue;
                for (const geometry::AnalyticSurface& surface : brep.storage.surfaces) {
                    const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
                    if (surface.id() != face.surface || plane == nullptr) continue;
                    const geometry::Point3& o = plane->placement().origin();
                    const geometry::Direction3& n = plane->placement().axis();
                    if (std::fabs(n.z()) > 0.5 && std::fabs(o.z() - z) < 1e-9 && std::isnan(x))
                        return entry.documentFace;
                    if (std::fabs(n.x()) > 0.5 && std::fabs(o.x() - x) < 1e-9) return entry.documentFace;
                }
            }
        }
        throw std::out_of_range("no such face");
    }
};

bool faceAxisOf(const RegenerationState& s, const FaceId& face) { return faceAxis(s.state, face).has_value(); }

TEST(ExtrusionExtents, IntervalsByExtent) {
    ExtentFixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FaceId top = f.faceOfWallAt(nan, 12.0);
    const BodyId target = f.s.bodyOf(f.target);
    const struct {
        const char* name;
        std::function<void(ExtrusionParameters&)> set;
        Interval expected;
    } cases[] = {
        {"blind", [](auto& p) { p.depth = 10; }, {0, 10}},
        {"mid-plane", [](auto& p) { p.depth = 10, p.midPlane = true; }, {-5, 5}},
        {"reversed", [](auto& p) { p.depth = 10, p.reversed = true; }, {-10, 0}},
        {"longest depth", [](auto& p) { p.depth = 1000000; }, {0, 1000000}},
        {"two-sided blind",
         [](auto& p) { p.depth = 5, p.extent = ExtrusionExtent::twoSided, p.oppositeDepth = 5; },
         {-5, 5}},
        {"through all",
         [&](auto& p) { p.cut = true, p.targets = {target}, p.extent = ExtrusionExtent::throughAll; },
         {0, 7.00016}},
        {"through all reversed",
         [&](auto& p) {
             p.cut = true, p.targets = {target}, p.extent = ExtrusionExtent::throughAll, p.reversed = true;
         },
         {-3.00016, 0}},
        {"through all mid-plane",
         [&](auto& p) {
             p.cut = true, p.targets = {target}, p.extent = ExtrusionExtent::throughAll, p.midPlane = true;
         },
         {-3.00016, 7.00016}},
        {"recovered cut in the single slot",
         [&](auto& p) { p.cut = true, p.combineBody = target, p.extent = ExtrusionExtent::throughAll; },
         {0, 7.00016}},
        {"two-sided through all and blind",
         [&](auto& p) {
             p.cut = true, p.targets = {target}, p.extent = ExtrusionExtent::twoSided;
             p.primarySideExtent = ExtrusionExtent::blind, p.oppositeSideExtent = ExtrusionExtent::throughAll;
             p.oppositeDepth = 1;
         },
         {-3.00016, 10}},
        {"up to face", [&](auto& p) { p.extent = ExtrusionExtent::upToFace, p.limitFace = top; }, {0, 12}},
        {"two-sided up to face and blind",
         [&](auto& p) {
             p.extent = ExtrusionExtent::twoSided, p.primarySideExtent = ExtrusionExtent::upToFace;
             p.limitFace = top, p.oppositeDepth = 2;
         },
         {-2, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtrusionParameters p;
        p.depth = 10;
        c.set(p);
        const Interval interval = extrusionExtents(f.s.state, f.sketch, p, f.s.state.features.size(), true);
        EXPECT_NEAR(interval.first, c.expected.first, 1e-9);
        EXPECT_NEAR(interval.second, c.expected.second, 1e-9);
    }
    // An inch document stores millimetres all the same.
    f.s.state.properties.displayLengthUnit = 2;
    ExtrusionParameters inch;
    inch.depth = 25.4;
    inch.midPlane = true;
    EXPECT_EQ(extrusionExtents(f.s.state, f.sketch, inch, 3, true), (Interval{-12.7, 12.7}));
}

TEST(ExtrusionExtents, RefusesExtentsThatEncloseNothing) {
    ExtentFixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FaceId top = f.faceOfWallAt(nan, 12.0);
    const FaceId side = f.faceOfWallAt(60.0, nan);
    const BodyId target = f.s.bodyOf(f.target);
    const struct {
        const char* name;
        std::function<void(ExtrusionParameters&)> set;
        std::string expected;
    } cases[] = {
        {"just over the longest depth", [](auto& p) { p.depth = std::nextafter(1000000.0, 2e6); },
         "extrusion_extent_invalid: distances must be positive and at most 1000000 mm"},
        {"depth of the tolerance", [](auto& p) { p.depth = 1e-5; },
         "extrusion_extent_invalid: distances must be positive and at most 1000000 mm"},
        {"NaN second side", [](auto& p) { p.extent = ExtrusionExtent::twoSided, p.oppositeDepth = std::nan(""); },
         "extrusion_extent_invalid: distances must be positive and at most 1000000 mm"},
        {"extent code 4", [](auto& p) { p.extent = static_cast<ExtrusionExtent>(4); }, "extrusion_extent_invalid"},
        {"through all without cut", [](auto& p) { p.extent = ExtrusionExtent::throughAll; },
         "through_all_requires_cut"},
        {"cut without target", [](auto& p) { p.cut = true; }, "cut_target_required: select exactly one target body"},
        {"cut of two targets",
         [&](auto& p) {
             p.cut = true, p.targets = {target, f.s.bodyOf(f.wall)};
         },
         "cut_target_required: select exactly one target body"},
        {"cut of a missing body", [](auto& p) { p.cut = true, p.targets = {BodyId(7, 9999)}; }, "cut_target_missing"},
        {"two-sided mid-plane",
         [](auto& p) { p.extent = ExtrusionExtent::twoSided, p.midPlane = true, p.oppositeDepth = 1; },
         "two_sided_extent_conflicts_with_mid_plane"},
        {"up to face without limit", [](auto& p) { p.extent = ExtrusionExtent::upToFace; },
         "up_to_face_requires_one_direction_and_limit"},
        {"up to face behind",
         [&](auto& p) { p.extent = ExtrusionExtent::upToFace, p.limitFace = top, p.reversed = true; },
         "up_to_face_limit_not_ahead"},
        {"up to a crossing face", [&](auto& p) { p.extent = ExtrusionExtent::upToFace, p.limitFace = side; },
         "up_to_face_limit_must_be_parallel_planar"},
        {"up to a missing face", [](auto& p) { p.extent = ExtrusionExtent::upToFace, p.limitFace = FaceId(7, 9999); },
         "up_to_face_limit_missing"},
        // The second side runs against the first: one plane is ahead of one
        // side only.
        {"both sides up to one plane",
         [&](auto& p) {
             p.extent = ExtrusionExtent::twoSided, p.primarySideExtent = ExtrusionExtent::upToFace;
             p.oppositeSideExtent = ExtrusionExtent::upToFace, p.limitFace = top, p.oppositeLimitFace = top;
             p.oppositeDepth = 1;
         },
         "up_to_face_limit_not_ahead"},
        {"side extent two-sided",
         [](auto& p) {
             p.extent = ExtrusionExtent::twoSided, p.oppositeSideExtent = ExtrusionExtent::twoSided,
             p.oppositeDepth = 1;
         },
         "extrusion_extent_invalid: a side is Blind, Through-all or Up-to-face"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtrusionParameters p;
        p.depth = 10;
        c.set(p);
        EXPECT_EQ(testing::failureText(
                      [&] { (void)extrusionExtents(f.s.state, f.sketch, p, f.s.state.features.size(), true); }),
                  c.expected);
    }
    // A limit on a body that an earlier feature consumed.
    ExtrusionFeature consumer;
    consumer.header.id = f.s.nextFeatureId();
    consumer.header.kind = FeatureKind::extrude;
    consumer.parameters.targets = {f.s.bodyOf(f.wall)};
    f.s.state.features.emplace_back(std::move(consumer));
    ExtrusionParameters p;
    p.depth = 10;
    p.extent = ExtrusionExtent::upToFace;
    p.limitFace = top;
    EXPECT_EQ(
        testing::failureText([&] { (void)extrusionExtents(f.s.state, f.sketch, p, f.s.state.features.size(), true); }),
        "up_to_face_limit_consumed");
    // Before the consumer the limit still stands.
    EXPECT_EQ(testing::failureText([&] { (void)extrusionExtents(f.s.state, f.sketch, p, 5, true); }), "ok");
}

TEST(ExtrusionExtents, LegacyCutsBoundPlanarTargetsByTheirEdges) {
    ExtentFixture f;
    ExtrusionParameters p;
    p.depth = 10;
    p.cut = true;
    p.targets = {f.s.bodyOf(f.target)};
    p.extent = ExtrusionExtent::throughAll;
    const Interval interval = extrusionExtents(f.s.state, f.sketch, p, f.s.state.features.size(), false);
    EXPECT_NEAR(interval.first, 0.0, 1e-12);
    EXPECT_NEAR(interval.second, 7.00016, 1e-12);

    // The legacy cut sweeps lines, circles and arcs only.
    const SketchFeature oval =
        testing::planarSketch({testing::ellipseCurve(1, 5, 5, 3, 2, 0, 0, 2 * std::numbers::pi)});
    ExtrusionParameters ovalCut = p;
    ovalCut.profileKey = testing::onlyRegionReference(oval);
    ASSERT_FALSE(ovalCut.profileKey.empty());
    EXPECT_EQ(testing::failureText(
                  [&] { (void)extrusionExtents(f.s.state, oval, ovalCut, f.s.state.features.size(), false); }),
              "cut_profile_unsupported: line, circle and arc boundaries only");
    EXPECT_EQ(testing::failureText(
                  [&] { (void)extrusionExtents(f.s.state, oval, ovalCut, f.s.state.features.size(), true); }),
              "ok");
    ExtrusionParameters squareCut = p;
    squareCut.profileKey = testing::onlyRegionReference(f.sketch);
    EXPECT_EQ(testing::failureText(
                  [&] { (void)extrusionExtents(f.s.state, f.sketch, squareCut, f.s.state.features.size(), false); }),
              "ok");

    // A cylinder across the sweep direction.
    const FeatureId revolve = f.s.addCylinder(10, 3);
    p.targets = {f.s.bodyOf(revolve)};
    EXPECT_EQ(
        testing::failureText([&] { (void)extrusionExtents(f.s.state, f.sketch, p, f.s.state.features.size(), false); }),
        "cut_geometry_unsupported: cylinders must share the sweep axis direction");
}

TEST(ExtrusionExtents, PreviewsKeepTheRootsOfTheirLimits) {
    ExtentFixture f;
    const FaceId top = f.faceOfWallAt(std::numeric_limits<double>::quiet_NaN(), 12.0);
    const FaceId side = f.faceOfWallAt(60.0, std::numeric_limits<double>::quiet_NaN());
    ExtrusionParameters p;
    p.extent = ExtrusionExtent::upToFace;
    p.limitFace = top;
    p.oppositeLimitFace = side;  // not used: the extent is not two-sided
    p.chosenOppositeLimitFace = side;
    p.oppositeLimitFaceKey = FaceKey{side, BodyId(7, 1)};
    captureLimitRoots(f.s.state, p, nullptr);
    EXPECT_EQ(p.chosenLimitFace, top);
    EXPECT_EQ(p.limitFaceKey, (FaceKey{top, f.s.bodyOf(f.wall)}));
    EXPECT_FALSE(p.chosenOppositeLimitFace);
    EXPECT_TRUE(p.oppositeLimitFaceKey.isZero());

    // The same limit as before keeps what the earlier version kept.
    ExtrusionParameters earlier = p;
    earlier.limitFaceKey = FaceKey{FaceId(7, 5), BodyId(7, 6)};
    ExtrusionParameters again = p;
    captureLimitRoots(f.s.state, again, &earlier);
    EXPECT_EQ(again.limitFaceKey, earlier.limitFaceKey);
    // A face no body holds keeps zero roots.
    again.limitFace = FaceId(7, 9999);
    captureLimitRoots(f.s.state, again, &earlier);
    EXPECT_EQ(again.chosenLimitFace, FaceId(7, 9999));
    EXPECT_TRUE(again.limitFaceKey.isZero());
}

TEST(ExtrusionSources, LegacyCombineWidensTheEarlierInterval) {
    RegenerationState s;
    const FeatureId sketch = s.addSketch(testing::rectangleSketch(0, 0, 5, 5));
    const FeatureId first = s.nextFeatureId();
    s.addBodyFeature(first, sketch, testing::prismOf(s.sketch(sketch), -20, 0, first.value()), {1, 1, 1});
    auto& earlier = std::get<ExtrusionFeature>(s.state.findFeature(first)->value);
    earlier.parameters.depth = 20;
    earlier.parameters.reversed = true;
    ExtrusionParameters p = earlier.parameters;
    p.reversed = false;
    p.depth = 10;
    p.combineBody = s.bodyOf(first);
    EXPECT_EQ(combineInterval(s.state, p, s.state.features.size()), (Interval{-20, 10}));

    // A second legacy extrude into the same target finds it consumed.
    ExtrusionFeature second;
    second.header.id = s.nextFeatureId();
    second.header.kind = FeatureKind::extrude;
    second.parameters = p;
    s.state.features.emplace_back(std::move(second));
    EXPECT_EQ(testing::failureText([&] { (void)combineInterval(s.state, p, s.state.features.size()); }),
              "Combine target has already been consumed");
    ExtrusionParameters otherProfile = p;
    otherProfile.profileKey = "profile-v1/other";
    EXPECT_EQ(testing::failureText([&] { (void)combineInterval(s.state, otherProfile, s.state.features.size() - 1); }),
              "Combine requires an untransformed extrusion of this same sketch profile");
    EXPECT_EQ(findSourceSketch(s.state, first), nullptr);
    EXPECT_EQ(findSourceSketch(s.state, sketch), s.state.findFeature(sketch));
    EXPECT_EQ(findSketchBefore(s.state, sketch, 1), nullptr);
}

TEST(ExtrusionTargets, SortedAndDistinct) {
    ExtrusionParameters p;
    const BodyId a(3, 1);
    const BodyId b(3, 2);
    p.targets = {b, a, b};
    p.combineBody = a;
    EXPECT_EQ(extrusionTargetBodies(p), (std::vector<BodyId>{a, b}));
    p.targets = {BodyId(4, 1)};
    EXPECT_EQ(extrusionTargetBodies(p), (std::vector<BodyId>{a, BodyId(4, 1)}));
}

TEST(RevolveAxis, OutsideAxesBecomeAConstructionLineOfACopy) {
    RegenerationState s;
    const SketchFeature sketch = testing::rectangleSketch(0, 1, 4, 3);
    ExtrusionParameters p;
    p.revolve.emplace();
    p.revolve->axisKind = 4;
    p.revolve->axisDatum = EntityId(testing::regenerationNamespace, 901);  // the X axis
    SketchFeature copy;
    const SketchFeature& used = resolveRevolveAxis(s.state, sketch, p, copy);
    EXPECT_EQ(&used, &copy);
    EXPECT_EQ(sketch.entities.size(), 4u);
    ASSERT_EQ(copy.entities.size(), 5u);
    const auto& line = std::get<SketchLineEntity>(copy.entities.back());
    EXPECT_EQ(line.id, revolveAxisLineId());
    EXPECT_TRUE(line.construction);
    EXPECT_EQ(line.start, (geometry::ParameterPoint2{0, 0}));
    EXPECT_EQ(line.end, (geometry::ParameterPoint2{1, 0}));
    EXPECT_EQ(p.revolve->axisKind, 3);
    EXPECT_EQ(p.revolve->axisLine, revolveAxisLineId());
    EXPECT_FALSE(p.revolve->axisDatum.isValid());

    const auto refusal = [&](std::uint8_t kind, EntityId datum, FaceId face) {
        ExtrusionParameters q;
        q.revolve.emplace();
        q.revolve->axisKind = kind;
        q.revolve->axisDatum = datum;
        q.revolve->axisFace = face;
        SketchFeature scratch;
        return testing::failureText([&] { (void)resolveRevolveAxis(s.state, sketch, q, scratch); });
    };
    EXPECT_EQ(refusal(4, EntityId(testing::regenerationNamespace, 903), {}),
              "revolve_axis_off_plane: the axis must lie in the sketch plane");
    EXPECT_EQ(refusal(4, EntityId(testing::regenerationNamespace, 999), {}),
              "revolve_axis_missing: the axis is unavailable");
    EXPECT_EQ(refusal(5, {}, FaceId(7, 999)), "revolve_axis_missing: the face is not in the model or is not round");

    // A cylinder along x through the sketch plane gives its axis as the line.
    const FeatureId revolve = s.addCylinder(10, 3);
    FaceId round;
    for (const BrepBodyFaceEntry& face : s.body(s.bodyOf(revolve)).faces)
        if (faceAxisOf(s, face.documentFace)) round = face.documentFace;
    ASSERT_TRUE(round.isValid());
    ExtrusionParameters q;
    q.revolve.emplace();
    q.revolve->axisKind = 5;
    q.revolve->axisFace = round;
    SketchFeature faceCopy;
    (void)resolveRevolveAxis(s.state, sketch, q, faceCopy);
    const auto& faceLine = std::get<SketchLineEntity>(faceCopy.entities.back());
    EXPECT_NEAR(faceLine.start.v, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(faceLine.end.u - faceLine.start.u), 1.0, 1e-12);
    EXPECT_FALSE(q.revolve->axisFace.isValid());
}

}  // namespace
}  // namespace morvi::document
