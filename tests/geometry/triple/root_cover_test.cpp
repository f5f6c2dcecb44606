#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/triple/triple_surface_root_cover.h"

namespace morvi::geometry {
namespace {

using std::numbers::pi;

PlanarSurface plane(std::uint64_t id, const Point3& origin, const Direction3& normal, const Direction3& reference) {
    return PlanarSurface(SurfaceId(1, id), origin, normal, reference);
}

TripletBox uniformBox(double lo, double hi) {
    TripletBox box;
    for (PatchInterval& x : box.intervals) x = {lo, hi};
    return box;
}

TripleSurfaceRootLimits generousLimits() { return {10000, 4096, 16, 48}; }

struct Triple {
    AnalyticSurface a;
    AnalyticSurface b;
    AnalyticSurface c;
    const AnalyticSurface* pointers[3] = {&a, &b, &c};
};

// Three axis planes meeting at (0.3, 0.2, 0.1).
Triple cornerPlanes() {
    return {plane(1, Point3(0.3, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)),
            plane(2, Point3(0, 0.2, 0), Direction3(0, 1, 0), Direction3(0, 0, 1)),
            plane(3, Point3(0, 0, 0.1), Direction3(0, 0, 1), Direction3(1, 0, 0))};
}

// Three planes through the z axis: their common points form a line.
Triple pencilPlanes() {
    return {plane(1, Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)),
            plane(2, Point3(0, 0, 0), Direction3(0, 1, 0), Direction3(0, 0, 1)),
            plane(3, Point3(0, 0, 0), Direction3(1, 1, 0), Direction3(0, 0, 1))};
}

Point3 surfacePoint(const AnalyticSurface& surface, double u, double v) {
    return std::visit([&](const auto& kind) { return kind.evaluate(u, v).point; }, surface.value());
}

double mid(const PatchInterval& x) { return 0.5 * (x.lo + x.hi); }

bool insideBounds(const BoundingBox3& box, const Point3& p, double slack) {
    return box.minimum().x() - slack <= p.x() && p.x() <= box.maximum().x() + slack &&
           box.minimum().y() - slack <= p.y() && p.y() <= box.maximum().y() + slack &&
           box.minimum().z() - slack <= p.z() && p.z() <= box.maximum().z() + slack;
}

// A certified root is a common point of the three surfaces at its box centre,
// lies in its spatial bounds, and its root box lies in its uniqueness box.
void expectGenuineRoot(const Triple& t, const TripletRootCertificate& root) {
    ASSERT_TRUE(root.certified);
    EXPECT_FALSE(root.excluded);
    EXPECT_EQ(root.reason, "Certified unique native triple-surface root");
    EXPECT_TRUE(root.uniquenessBox.contains(root.rootBox));
    const auto& x = root.rootBox.intervals;
    const Point3 p1 = surfacePoint(t.a, mid(x[0]), mid(x[1]));
    const Point3 p2 = surfacePoint(t.b, mid(x[2]), mid(x[3]));
    const Point3 p3 = surfacePoint(t.c, mid(x[4]), mid(x[5]));
    EXPECT_LT((p1 - p2).length(), 1e-12);
    EXPECT_LT((p1 - p3).length(), 1e-12);
    ASSERT_FALSE(root.spatialBounds.isEmpty());
    EXPECT_TRUE(insideBounds(root.spatialBounds, p1, 1e-12));
}

TEST(TripleRootCertificateTest, ThreePlanesAreCertifiedInOneBox) {
    const Triple t = cornerPlanes();
    const TripleSurfaceRootCover cover = coverTripleSurfaceRoots(t.pointers, uniformBox(-1, 1), generousLimits(), {});
    ASSERT_TRUE(cover.complete) << cover.message;
    EXPECT_EQ(cover.message, "Complete native triple-surface root cover");
    EXPECT_EQ(cover.workUsed, 1u);
    ASSERT_EQ(cover.roots.size(), 1u);
    expectGenuineRoot(t, cover.roots[0]);
    const BoundingBox3& b = cover.roots[0].spatialBounds;
    EXPECT_TRUE(insideBounds(b, Point3(0.3, 0.2, 0.1), 0.0));
    EXPECT_LT(b.maximum().x() - b.minimum().x(), 1e-12);
}

TEST(TripleRootCertificateTest, SeparatedAndDisjointBoxesAreExcluded) {
    const Triple parallel = {plane(1, Point3(0.3, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)),
                             plane(2, Point3(0.5, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)),
                             plane(3, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0))};
    const TripleSurfaceRootCover cover =
        coverTripleSurfaceRoots(parallel.pointers, uniformBox(-1, 1), generousLimits(), {});
    EXPECT_TRUE(cover.complete);
    EXPECT_TRUE(cover.roots.empty());
    EXPECT_EQ(cover.workUsed, 1u);
    const TripletRootCertificate apart = certifyTripletRoot(parallel.pointers, uniformBox(-1, 1), 24, {});
    EXPECT_TRUE(apart.excluded);
    EXPECT_FALSE(apart.certified);
    EXPECT_EQ(apart.reason, "Native surface bounds exclude a common root");
    EXPECT_TRUE(apart.spatialBounds.isEmpty());

    // Tilted planes: each residual row alone still holds zero over this box,
    // yet the box holds no common point, so only the Newton image can tell.
    const Triple tilted = {plane(1, Point3(0, 0, 0), Direction3(1, 1, 0), Direction3(0, 0, 1)),
                           plane(2, Point3(0, 0, 0), Direction3(1, -1, 0), Direction3(0, 0, 1)),
                           plane(3, Point3(0, 0, 0), Direction3(0, 1, 1), Direction3(1, 0, 0))};
    TripletBox away = uniformBox(0.5, 1.5);
    const TripletRootCertificate newton = certifyTripletRoot(tilted.pointers, away, 24, {});
    EXPECT_FALSE(newton.certified);
    EXPECT_TRUE(newton.excluded) << newton.reason;
}

TEST(TripleRootCertificateTest, SphereAndTwoPlanesGiveTwoDistinctRoots) {
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const Triple t = {SphericalSurface(SurfaceId(1, 1), frame, 1.0, {{-pi, pi}, {-pi / 2, pi / 2}}),
                      plane(2, Point3(0.3, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)),
                      plane(3, Point3(0, 0.2, 0), Direction3(0, 1, 0), Direction3(0, 0, 1))};
    TripletBox domain = uniformBox(-1.5, 1.5);
    domain.intervals[0] = {0.0, 1.5};
    const TripleSurfaceRootCover cover = coverTripleSurfaceRoots(t.pointers, domain, generousLimits(), {});
    ASSERT_TRUE(cover.complete) << cover.message;
    ASSERT_EQ(cover.roots.size(), 2u);
    for (const TripletRootCertificate& root : cover.roots) expectGenuineRoot(t, root);
    const double z = std::sqrt(1 - 0.13);
    const BoundingBox3& first = cover.roots[0].spatialBounds;
    const BoundingBox3& second = cover.roots[1].spatialBounds;
    EXPECT_TRUE(insideBounds(first, Point3(0.3, 0.2, -z), 1e-12) || insideBounds(first, Point3(0.3, 0.2, z), 1e-12));
    EXPECT_TRUE(first.disjointFrom(second));
    EXPECT_GT(cover.workUsed, 1u);
}

TEST(TripleRootCoverTest, UndecidedBoxesEndTheCoverWithTheirReason) {
    const Triple t = pencilPlanes();
    struct Case {
        TripleSurfaceRootLimits limits;
        std::string message;
        std::uint64_t workUsed;
    };
    const Case cases[] = {
        {{10000, 4096, 16, 3},
         "Native triplet cover depth exhausted: Triplet differential is unresolved or singular",
         0},
        {{1, 4096, 16, 48}, "Native triplet cover work budget exceeded", 2},
        {{10000, 1, 16, 48}, "Native triplet pending budget exceeded", 1},
    };
    for (const Case& c : cases) {
        const TripleSurfaceRootCover cover = coverTripleSurfaceRoots(t.pointers, uniformBox(-1, 1), c.limits, {});
        EXPECT_FALSE(cover.complete);
        EXPECT_TRUE(cover.roots.empty());
        EXPECT_EQ(cover.message, c.message);
        if (c.workUsed != 0) {
            EXPECT_EQ(cover.workUsed, c.workUsed);
        }
    }
    const TripletRootCertificate singular = certifyTripletRoot(t.pointers, uniformBox(-1, 1), 24, {});
    EXPECT_FALSE(singular.certified);
    EXPECT_FALSE(singular.excluded);
    EXPECT_EQ(singular.reason, "Triplet differential is unresolved or singular");
}

TEST(TripleRootCoverTest, RequestsAreCheckedBeforeAnyWork) {
    const Triple t = cornerPlanes();
    TripletBox flat = uniformBox(-1, 1);
    flat.intervals[3] = {0.5, 0.5};
    TripletBox infinite = uniformBox(-1, 1);
    infinite.intervals[5].hi = std::numeric_limits<double>::infinity();
    struct Case {
        TripleSurfaceRootLimits limits;
        TripletBox domain;
        std::string message;
    };
    const Case cases[] = {
        {{0, 4096, 16, 48}, flat, "Invalid native triplet cover budget"},
        {{10000, 0, 16, 48}, uniformBox(-1, 1), "Invalid native triplet cover budget"},
        {{10000, 4096, 0, 48}, uniformBox(-1, 1), "Invalid native triplet cover budget"},
        {{10000, 4096, 16, 0}, uniformBox(-1, 1), "Invalid native triplet cover budget"},
        {generousLimits(), flat, "Invalid native triplet cover domain"},
        {generousLimits(), infinite, "Invalid native triplet cover domain"},
    };
    for (const Case& c : cases) {
        const TripleSurfaceRootCover cover = coverTripleSurfaceRoots(t.pointers, c.domain, c.limits, {});
        EXPECT_FALSE(cover.complete);
        EXPECT_EQ(cover.message, c.message);
        EXPECT_EQ(cover.workUsed, 0u);
    }

    int asked = 0;
    const TripleSurfaceRootCover cancelled =
        coverTripleSurfaceRoots(t.pointers, uniformBox(-1, 1), generousLimits(), [&] { return ++asked > 0; });
    EXPECT_EQ(cancelled.message, "Native triplet cover cancelled");
    EXPECT_EQ(cancelled.workUsed, 0u);

    const AnalyticSurface* missing[3] = {t.pointers[0], nullptr, t.pointers[2]};
    for (unsigned iterations : {0u, 129u}) {
        const TripletRootCertificate refused = certifyTripletRoot(t.pointers, uniformBox(-1, 1), iterations, {});
        EXPECT_EQ(refused.reason, "Invalid native triplet certificate request");
        EXPECT_FALSE(refused.certified || refused.excluded);
    }
    EXPECT_EQ(certifyTripletRoot(missing, uniformBox(-1, 1), 24, {}).reason,
              "Invalid native triplet certificate request");
    EXPECT_EQ(certifyTripletRoot(t.pointers, flat, 24, {}).reason,
              "Triplet certification requires finite nonempty parameter interiors");
    const TripletRootCertificate stopped = certifyTripletRoot(t.pointers, uniformBox(-1, 1), 24, [] { return true; });
    EXPECT_EQ(stopped.reason, "Native triplet certification cancelled");
    EXPECT_FALSE(stopped.certified || stopped.excluded);
    EXPECT_EQ(stopped.rootBox.intervals[2].hi, 1.0);
    EXPECT_EQ(stopped.rootBox.intervals[2].lo, 0.0);
}

TEST(TripleRootCoverTest, SplitAndContractionFollowTheirRules) {
    const TripletBox unit = uniformBox(0, 1);
    const std::array<TripletBox, 2> halves = splitTripletBox(unit, unit);
    EXPECT_EQ(halves[0].intervals[0].lo, 0.0);
    EXPECT_EQ(halves[0].intervals[0].hi, 0.515625);
    EXPECT_EQ(halves[1].intervals[0].lo, 0.484375);
    EXPECT_EQ(halves[1].intervals[0].hi, 1.0);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(halves[0].intervals[i].hi, 1.0);

    // Relative width decides: axis 3 is half its domain, the others less.
    TripletBox box = uniformBox(0, 0.25);
    box.intervals[3] = {0, 0.5};
    box.intervals[4] = {0, 0.5};
    const std::array<TripletBox, 2> relative = splitTripletBox(box, unit);
    EXPECT_EQ(relative[0].intervals[3].hi, 0.2578125);
    EXPECT_EQ(relative[0].intervals[4].hi, 0.5);

    TripletBox tiny = uniformBox(0, 1);
    tiny.intervals[0] = {1.0, std::nextafter(1.0, 2.0)};
    TripletBox narrowDomain = tiny;
    for (int i = 1; i < 6; ++i) narrowDomain.intervals[i] = {0, 1e9};
    EXPECT_THROW(splitTripletBox(tiny, narrowDomain), std::runtime_error);

    TripletIntervalMatrix small{};
    for (auto& row : small)
        for (auto& entry : row) entry = {-0.1, 0.1};
    EXPECT_TRUE(tripletContractionHolds(small, unit));
    TripletIntervalMatrix large = small;
    large[2][5] = {0.0, 0.6};
    EXPECT_FALSE(tripletContractionHolds(large, unit));
    // Scaled by the widths, a row of a narrow axis may still contract.
    TripletIntervalMatrix skew{};
    skew[0][1] = {0.0, 2.0};
    TripletBox wide = uniformBox(0, 1);
    wide.intervals[0] = {0, 1};
    wide.intervals[1] = {0, 0.25};
    EXPECT_TRUE(tripletContractionHolds(skew, wide));
    EXPECT_FALSE(tripletContractionHolds(skew, unit));
}

}  // namespace
}  // namespace morvi::geometry
