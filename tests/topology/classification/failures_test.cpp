#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"
#include "topology/validation/brep_validation_stages.h"

namespace morvi::topology {
namespace {

using geometry::Point3;

constexpr const char* invalidCode = "solid_classification_invalid";
constexpr const char* shellInvalidCode = "shell_classification_invalid";

struct Expected {
    SolidPointLocation location;
    std::string code;
    std::string message;
};

void expectResult(const NativeSolidClassification& r, const Expected& e, const std::string& name) {
    EXPECT_EQ(r.location, e.location) << name;
    EXPECT_EQ(r.code, e.code) << name;
    EXPECT_EQ(r.message, e.message) << name;
}

Expected failure(const std::string& code, const std::string& message) {
    return {SolidPointLocation::unresolved, code, message};
}

BrepStorage boxTables() { return testing::makeBox(7, 2, 3, 4).brep->storage; }

TEST(SolidClassificationFailureTest, BadSolidsPoliciesAndLimitsAreReportedForEveryPoint) {
    GeometryRevisionScope scope(20);
    const auto box = testing::makeBox(7, 2, 3, 4);
    const std::vector<Point3> points = {Point3(1, 1, 1), Point3(9, 9, 9)};

    BrepStorage sheet = boxTables();
    sheet.bodies.front().solid = false;
    const auto sheetBrep = makeBrep(sheet);

    struct Case {
        const char* name;
        std::shared_ptr<const Brep> brep;
        BodyId body;
        BrepValidationPolicy policy;
        SolidClassificationLimits limits;
        Expected expected;
    };
    auto policyWith = [](double linear, double angular, double sewing) {
        BrepValidationPolicy policy;
        policy.tolerance.linear = linear;
        policy.tolerance.angular = angular;
        policy.tolerance.sewing = sewing;
        return policy;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"missing body",
         box.brep,
         BodyId(7, 999),
         {},
         {},
         failure(invalidCode, "Point classification requires a native solid")},
        {"sheet body",
         sheetBrep,
         sheet.bodies.front().id,
         {},
         {},
         failure(invalidCode, "Point classification requires a native solid")},
        {"zero face limit",
         box.brep,
         box.body,
         {},
         {0, 200000, 512, 200000},
         failure(invalidCode, "Invalid native solid classification limits")},
        {"zero ray budget",
         box.brep,
         box.body,
         {},
         {256, 0, 512, 200000},
         failure(invalidCode, "Invalid native solid classification limits")},
        {"zero chart budget",
         box.brep,
         box.body,
         {},
         {256, 200000, 0, 200000},
         failure(invalidCode, "Invalid native solid classification limits")},
        {"zero trim budget",
         box.brep,
         box.body,
         {},
         {256, 200000, 512, 0},
         failure(invalidCode, "Invalid native solid classification limits")},
        {"angular tolerance of pi",
         box.brep,
         box.body,
         policyWith(1e-5, 3.141592653589793, 1e-4),
         {},
         failure(invalidCode, "Angular tolerance must be less than pi")},
        {"sewing below linear",
         box.brep,
         box.body,
         policyWith(1e-4, 1e-8, 1e-5),
         {},
         failure(invalidCode, "Sewing tolerance cannot be below linear tolerance")},
        {"NaN linear tolerance",
         box.brep,
         box.body,
         policyWith(nan, 1e-8, 1e-4),
         {},
         failure(invalidCode, "Geometry tolerances must be finite and positive")},
        {"more faces than the limit",
         box.brep,
         box.body,
         {},
         {3, 200000, 512, 200000},
         failure("union_budget", "Solid classification face budget exceeded")},
    };
    for (const Case& c : cases) {
        const auto results = classifyNativeBodyPoints(*c.brep, c.body, points, c.policy, c.limits, {});
        ASSERT_EQ(results.size(), points.size()) << c.name;
        for (const auto& r : results) expectResult(r, c.expected, c.name);
    }
}

bool refusingStage(const Brep&, BrepValidationReport& report, const BrepValidationPolicy&, BrepValidationCacheState*) {
    report.addDiagnostic(2, static_cast<std::uint16_t>(BrepDiagnosticCode::curveEndpointMismatch), {}, {},
                         "Curve minimum endpoint does not agree with edge start vertex");
    return false;
}

TEST(SolidClassificationFailureTest, BodiesAndShellsThatFailValidationAreNotClassified) {
    GeometryRevisionScope revision(21);
    auto box = testing::makeBox(7, 2, 3, 4);
    box.brep = makeBrep(box.brep->storage);  // without the memo of its passing build
    const BrepValidationStageTable refusing{nullptr, &refusingStage};
    ScopedBrepValidationStages scope(refusing);
    const std::vector<Point3> points = {Point3(1, 1, 1), Point3(9, 9, 9)};
    for (const auto& r : classifyNativeBodyPoints(*box.brep, box.body, points, {}, {}, {}))
        expectResult(r, failure(invalidCode, "Native B-rep failed validation before occupancy classification"), "body");
    expectResult(classifyNativeClosedShellPoint(*box.brep, box.shell, points[0], {}, {}, {}),
                 failure(shellInvalidCode, "Curve minimum endpoint does not agree with edge start vertex"), "shell");
    // A caller that has just validated may skip it.
    const PreparedNativeSolid trusted(box.brep, box.body, {}, {}, {}, true, true);
    EXPECT_EQ(trusted.classify(points[0], {}).location, SolidPointLocation::inside);
}

TEST(SolidClassificationFailureTest, FaceLimitIsRaisedAfterRevisionTwenty) {
    const auto box = testing::makeBox(7, 2, 3, 4);
    const SolidClassificationLimits three{3, 200000, 512, 200000};
    {
        GeometryRevisionScope scope(20);
        EXPECT_EQ(three.effectiveMaxFaces(), 3u);
    }
    GeometryRevisionScope scope(21);
    EXPECT_EQ(three.effectiveMaxFaces(), 2048u);
    EXPECT_EQ((SolidClassificationLimits{4096, 1, 1, 1}.effectiveMaxFaces()), 4096u);
    expectResult(
        classifyNativeBodyPoint(*box.brep, box.body, Point3(1, 1, 1), {}, three, {}),
        {SolidPointLocation::inside, "solid_point_classified", "Native surface ray parity classified the solid point"},
        "raised limit");
}

TEST(SolidClassificationFailureTest, ShellsAndFacesOfTheBodyMustBeWholeAndDistinct) {
    GeometryRevisionScope scope(21);
    struct Case {
        const char* name;
        void (*edit)(BrepStorage&);
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"face shared by two shells",
         [](BrepStorage& s) {
             s.shells.push_back(
                 {ShellId(7, 5000), {s.shells.front().faces.front()}, ShellRole::inner, true, std::nullopt});
             s.bodies.front().shells.push_back(ShellId(7, 5000));
         },
         failure(invalidCode, "Repeated face in native solid")},
        {"missing shell", [](BrepStorage& s) { s.bodies.front().shells.push_back(ShellId(7, 5001)); },
         failure(invalidCode, "Missing solid shell")},
        {"no faces", [](BrepStorage& s) { s.shells.front().faces.clear(); },
         failure(invalidCode, "Native solid has no faces")},
        {"face without surface", [](BrepStorage& s) { s.faces.front().surface = SurfaceId(7, 5002); },
         failure(invalidCode, "Missing native supporting surface")},
    };
    for (const Case& c : cases) {
        BrepStorage tables = boxTables();
        c.edit(tables);
        const PreparedNativeSolid solid(makeBrep(tables), tables.bodies.front().id, {}, {}, {}, true, true);
        expectResult(solid.classify(Point3(1, 1, 1), {}), c.expected, c.name);
    }
}

TEST(SolidClassificationFailureTest, ExtentOverflowIsInvalidAndEmptyCancelNeverCancels) {
    GeometryRevisionScope scope(21);
    const auto box = testing::makeBox(7, 2, 3, 4);
    const PreparedNativeSolid solid(box.brep, box.body, {}, {}, {}, true, false);
    expectResult(solid.classify(Point3(1e308, -1e308, 1e308), {}), failure(invalidCode, "Native ray extent overflow"),
                 "far point");
    EXPECT_EQ(solid.classify(Point3(1, 1, 1), SolidCancel{}).location, SolidPointLocation::inside);
}

TEST(SolidClassificationFailureTest, CancellationIsStickyThroughTheRestOfABatch) {
    GeometryRevisionScope scope(21);
    const auto box = testing::makeBox(7, 2, 3, 4);
    const std::vector<Point3> points = {Point3(1, 1, 1), Point3(5, 1, 1), Point3(1, 2, 3), Point3(-1, 0, 0)};

    // How many checks preparation and the first point take.
    std::uint64_t firstPointCalls = 0;
    (void)classifyNativeBodyPoints(*box.brep, box.body, std::span(points).first(1), {}, {},
                                   [&] { return ++firstPointCalls, false; });
    ASSERT_GT(firstPointCalls, 0u);

    std::uint64_t calls = 0;
    // Answers true exactly once, inside the second point's classification.
    const auto results =
        classifyNativeBodyPoints(*box.brep, box.body, points, {}, {}, [&] { return ++calls == firstPointCalls + 1; });
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].location, SolidPointLocation::inside);
    for (std::size_t i = 1; i < results.size(); ++i)
        expectResult(results[i], failure("union_cancelled", "Native solid classification cancelled"), "later point");

    std::uint64_t preparationCalls = 0;
    EXPECT_TRUE(
        classifyNativeBodyPoints(*box.brep, box.body, {}, {}, {}, [&] { return ++preparationCalls, false; }).empty());
    EXPECT_GT(preparationCalls, 0u);

    // A cancelled preparation is permanent; a caller's own cancellation of one
    // point leaves the prepared solid usable.
    const PreparedNativeSolid cancelled(
        box.brep, box.body, {}, {}, [] { return true; }, true, false);
    expectResult(cancelled.classify(Point3(1, 1, 1), {}),
                 failure("union_cancelled", "Native solid classification cancelled"), "cancelled preparation");
    const PreparedNativeSolid solid(box.brep, box.body, {}, {}, {}, true, false);
    EXPECT_EQ(solid.classify(Point3(1, 1, 1), [] { return true; }).code, "union_cancelled");
    EXPECT_EQ(solid.classify(Point3(1, 1, 1), {}).location, SolidPointLocation::inside);
}

TEST(SolidClassificationFailureTest, ThePreparedSolidKeepsItsBrepAlive) {
    GeometryRevisionScope scope(21);
    auto box = testing::makeBox(7, 2, 3, 4);
    const std::weak_ptr<const Brep> watch = box.brep;
    const PreparedNativeSolid solid(box.brep, box.body, {}, {}, {}, true, false);
    const PreparedNativeSolid copy = solid;
    box.brep.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(copy.classify(Point3(1, 1, 1), {}).location, SolidPointLocation::inside);
    EXPECT_EQ(copy.classify(Point3(1, 1, 5), {}).location, SolidPointLocation::outside);
}

TEST(SolidClassificationFailureTest, ManyThreadsClassifyAgainstOnePreparedSolid) {
    const auto cylinder = testing::makeClosedCylinder(9, 2.0, 5.0);
    std::vector<Point3> points;
    for (int i = 0; i < 64; ++i) {
        const double angle = 0.37 * i;
        const double radius = 0.25 + 0.06 * i;  // 0.25 to 4.03, never within 0.03 of the band
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle), -0.5 + 0.093 * i);
    }
    for (std::uint32_t revision : {21u, 1u}) {
        GeometryRevisionScope scope(revision);
        const PreparedNativeSolid solid(cylinder.brep, cylinder.body, {}, {}, {}, true, false);
        const std::size_t used = revision == 1 ? 8 : points.size();
        std::vector<SolidPointLocation> expected;
        for (std::size_t i = 0; i < used; ++i) {
            const Point3& p = points[i];
            const bool inside = std::hypot(p.x(), p.y()) < 2.0 && p.z() > 0 && p.z() < 5;
            expected.push_back(inside ? SolidPointLocation::inside : SolidPointLocation::outside);
        }
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t, copy = solid] {
                GeometryRevisionScope threadScope(revision);
                for (std::size_t i = 0; i < used; ++i) {
                    const std::size_t k = (i + static_cast<std::size_t>(t) * 7) % used;
                    if (copy.classify(points[k], {}).location != expected[k]) ++mismatches;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(mismatches.load(), 0) << "revision " << revision;
    }
}

TEST(SolidClassificationFailureTest, ClosedShellsAreCheckedThenClassified) {
    GeometryRevisionScope scope(20);
    const auto box = testing::makeBox(7, 2, 3, 4);
    const Expected inside{SolidPointLocation::inside, "solid_point_classified",
                          "Native surface ray parity classified the solid point"};
    expectResult(classifyNativeClosedShellPoint(*box.brep, box.shell, Point3(1, 1, 1), {}, {}, {}), inside,
                 "box shell");
    EXPECT_EQ(classifyNativeClosedShellPoint(*box.brep, box.shell, Point3(3, 1, 1), {}, {}, {}).location,
              SolidPointLocation::outside);

    auto withShell = [](std::vector<FaceId> faces) {
        BrepStorage tables = boxTables();
        tables.shells.push_back({ShellId(7, 6000), std::move(faces), ShellRole::outer, true, std::nullopt});
        return makeBrep(tables);
    };
    std::vector<FaceId> faces = boxTables().shells.front().faces;
    std::vector<FaceId> open(faces.begin(), faces.end() - 1);
    std::vector<FaceId> twice = faces;
    twice.push_back(faces.front());
    BrepStorage noLoop = boxTables();
    noLoop.faceBounds.front().loop = LoopId(7, 6001);
    BrepStorage noUse = boxTables();
    noUse.loops.front().edgeUses.push_back(EdgeUseId(7, 6002));

    struct Case {
        const char* name;
        std::shared_ptr<const Brep> brep;
        ShellId shell;
        SolidClassificationLimits limits;
        SolidCancel cancel;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"open shell",
         withShell(open),
         ShellId(7, 6000),
         {},
         {},
         failure("shell_classification_open", "Shell parity requires exactly two uses of every edge")},
        {"face listed twice",
         withShell(twice),
         ShellId(7, 6000),
         {},
         {},
         failure(shellInvalidCode, "Missing or repeated closed-shell face")},
        {"missing shell",
         box.brep,
         ShellId(7, 6003),
         {},
         {},
         failure(shellInvalidCode, "Missing shell or shell face budget exceeded")},
        {"empty shell",
         withShell({}),
         ShellId(7, 6000),
         {},
         {},
         failure(shellInvalidCode, "Missing shell or shell face budget exceeded")},
        {"more faces than the limit",
         box.brep,
         box.shell,
         {3, 200000, 512, 200000},
         {},
         failure(shellInvalidCode, "Missing shell or shell face budget exceeded")},
        {"missing loop", makeBrep(noLoop), box.shell, {}, {}, failure(shellInvalidCode, "Missing shell face boundary")},
        {"missing edge use", makeBrep(noUse), box.shell, {}, {}, failure(shellInvalidCode, "Missing shell edge use")},
        {"step budget",
         box.brep,
         box.shell,
         {256, 200000, 512, 5},
         {},
         failure("union_budget", "Native shell preparation budget exceeded")},
        {"cancelled",
         box.brep,
         box.shell,
         {},
         [] { return true; },
         failure("union_cancelled", "Native shell classification cancelled")},
    };
    for (const Case& c : cases) {
        expectResult(classifyNativeClosedShellPoint(*c.brep, c.shell, Point3(1, 1, 1), {}, c.limits, c.cancel),
                     c.expected, c.name);
    }
    GeometryRevisionScope raised(21);
    expectResult(
        classifyNativeClosedShellPoint(*box.brep, box.shell, Point3(1, 1, 1), {}, {3, 200000, 512, 200000}, {}), inside,
        "raised face limit");
}

}  // namespace
}  // namespace morvi::topology
