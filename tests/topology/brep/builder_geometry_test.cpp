#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

using std::numbers::pi;
const auto limitCode = static_cast<std::uint16_t>(BrepDiagnosticCode::limitExceeded);
const auto domainCode = static_cast<std::uint16_t>(BrepDiagnosticCode::invalidParameterDomain);
const auto degenerateCode = static_cast<std::uint16_t>(BrepDiagnosticCode::degenerateGeometry);

AxisPlacement3 frame() { return AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)); }

std::vector<Point3> row(int n, double y = 0.0) {
    std::vector<Point3> points;
    for (int i = 0; i < n; ++i) points.emplace_back(double(i), y, 0.0);
    return points;
}

// A refused geometry value records the constructor's own text and burns the
// identity it was given, so later identities stay unique.
TEST(BuilderGeometryTest, RefusedValuesRecordTheirTextAndCodeAndSkipAnIdentity) {
    struct Case {
        const char* name;
        std::function<bool(BrepBuilder&)> add;  // true when the add returned the empty identity
        std::uint16_t code;
        const char* detail;
    };
    const Case cases[] = {
        {"circle radius 0",
         [](BrepBuilder& b) {
             return !b.addCircle(frame(), 0.0, {0, 1}).isValid();
         },
         degenerateCode, "Circle radius must be finite and positive"},
        {"line over [1, 1]",
         [](BrepBuilder& b) {
             return !b.addLine(Point3(0, 0, 0), Direction3(1, 0, 0), {1, 1}).isValid();
         },
         domainCode, "Curve parameter domain must be finite and increasing"},
        {"ellipse NaN axis",
         [](BrepBuilder& b) {
             return !b.addEllipse(frame(), std::numeric_limits<double>::quiet_NaN(), 1, {0, 1}).isValid();
         },
         degenerateCode, "Ellipse semi-axes must be finite and positive"},
        {"B-spline degree 0",
         [](BrepBuilder& b) {
             return !b.addBSplineCurve(0, row(3), {0, 1}, {1, 1}, false, false).isValid();
         },
         degenerateCode, "B-spline degree must be positive"},
        {"trim beyond one turn",
         [](BrepBuilder& b) {
             return !b.addTrimmedCircle(frame(), 1.0, {0.0, 7.0}, true).isValid();
         },
         domainCode, nullptr},
        {"cylinder radius -1",
         [](BrepBuilder& b) {
             return !b.addCylinder(frame(), -1.0, {{0, 1}, {0, 1}}).isValid();
         },
         degenerateCode, "Cylinder radius must be finite and positive"},
        {"plane reference along normal",
         [](BrepBuilder& b) {
             return !b.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(0, 0, 1)).isValid();
         },
         degenerateCode, nullptr},
        {"sphere past its pole",
         [](BrepBuilder& b) {
             return !b.addSphere(frame(), 1.0, {{0, 1}, {-2.0, 0}}).isValid();
         },
         degenerateCode, nullptr},
        {"B-spline surface degree 0",
         [](BrepBuilder& b) {
             return !b.addBSplineSurface(0, 1, {row(2), row(2, 1)}, {0, 1}, {1, 1}, {0, 1}, {2, 2}, false, false, false,
                                         false)
                         .isValid();
         },
         degenerateCode, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepBuilder builder(2, {}, testing::generousLimits());
        EXPECT_TRUE(c.add(builder));
        ASSERT_EQ(builder.diagnostics().size(), 1u);
        EXPECT_EQ(builder.diagnostics()[0].code, c.code);
        if (c.detail != nullptr) {
            EXPECT_EQ(builder.diagnostics()[0].detail, c.detail);
        }
        EXPECT_FALSE(builder.diagnostics()[0].detail.empty());
        EXPECT_EQ(builder.addVertex(Point3(0, 0, 0)), VertexId(2, 2)) << "the refused value's identity stays used";
        EXPECT_TRUE(builder.brep().storage.curves.empty() && builder.brep().storage.surfaces.empty());
        EXPECT_EQ(builder.build().brep, nullptr);
    }
}

TEST(BuilderGeometryTest, SplineBudgetsChargeStoredSizesAndRefuseWithoutTakingAnIdentity) {
    BrepLimits limits = testing::generousLimits();
    limits.maxKnots = 13;
    BrepBuilder builder(2, {}, limits);
    EXPECT_TRUE(builder.addBSplineCurve(2, row(4), {0, 0.5, 1}, {3, 1, 3}, false, false).isValid());
    EXPECT_EQ(builder.controlPointsUsed(), 4u);
    EXPECT_EQ(builder.knotsUsed(), 7u);
    EXPECT_FALSE(builder.addBSplineCurve(2, row(4), {0, 0.5, 1}, {3, 1, 3}, false, false).isValid());
    EXPECT_EQ(builder.knotsUsed(), 7u);
    EXPECT_EQ(builder.nextValue(), 2u);
    ASSERT_EQ(builder.diagnostics().size(), 1u);
    EXPECT_EQ(builder.diagnostics()[0].detail, "B-spline curve resource limit exceeded");
    EXPECT_EQ(builder.diagnostics()[0].code, limitCode);

    BrepBuilder rational(2, {}, testing::generousLimits());
    EXPECT_TRUE(rational.addRationalBSplineCurve(1, row(2), {0, 1}, {2, 2}, {1, 2}, false, false).isValid());
    EXPECT_EQ(rational.weightsUsed(), 2u);
    EXPECT_TRUE(rational
                    .addRationalBSplineSurface(1, 1, {row(2), row(2, 1), row(2, 2)}, {0, 0.5, 1}, {2, 1, 2}, {0, 1},
                                               {2, 2}, {{1, 1}, {1, 2}, {1, 1}}, false, false, false, false)
                    .isValid());
    EXPECT_EQ(rational.controlPointsUsed(), 2u + 6u);
    EXPECT_EQ(rational.knotsUsed(), 4u + 5u + 4u);
    EXPECT_EQ(rational.weightsUsed(), 2u + 6u);

    // Multiplicities far past the knot budget are refused before the
    // constructor ever expands them.
    const std::uint32_t huge = std::numeric_limits<std::uint32_t>::max();
    struct OverBudget {
        std::function<void(BrepBuilder&)> add;
        const char* message;
    };
    const std::vector<std::uint32_t> wrapping{huge, huge};
    const OverBudget overflows[] = {
        {[&](BrepBuilder& b) {
             b.addBSplineCurve(1, row(2), {0, 1}, wrapping, false, false);
         },
         "B-spline curve resource limit exceeded"},
        {[&](BrepBuilder& b) {
             b.addRationalBSplineCurve(1, row(2), {0, 1}, wrapping, {1, 2}, false, false);
         },
         "Rational B-spline curve resource limit exceeded"},
        {[&](BrepBuilder& b) {
             b.addBSplineSurface(1, 1, {row(2), row(2, 1)}, {0, 1}, wrapping, {0, 1}, {2, 2}, false, false, false,
                                 false);
         },
         "B-spline surface resource limit exceeded"},
    };
    for (const OverBudget& o : overflows) {
        SCOPED_TRACE(o.message);
        BrepBuilder b(2, {}, testing::generousLimits());
        o.add(b);
        ASSERT_EQ(b.diagnostics().size(), 1u);
        EXPECT_EQ(b.diagnostics()[0].detail, o.message);
        EXPECT_EQ(b.nextValue(), 1u);
    }
}

TEST(BuilderGeometryTest, FullTablesNameTheirLimit) {
    BrepLimits limits = testing::generousLimits();
    limits.maxCurves = 0;
    limits.maxSurfaces = 0;
    BrepBuilder builder(2, {}, limits);
    builder.addLine(Point3(0, 0, 0), Direction3(1, 0, 0), {0, 1});
    builder.addBSplineCurve(2, row(4), {0, 0.5, 1}, {3, 1, 3}, false, false);
    builder.addTrimmedCurve(geometry::StraightLineCurve(CurveId(9, 9), Point3(0, 0, 0), Direction3(1, 0, 0), {0, 2}),
                            {0, 1}, true);
    builder.addTorus(frame(), 3, 1, {{0, 1}, {0, 1}});
    builder.addRationalBSplineSurface(1, 1, {row(2), row(2, 1)}, {0, 1}, {2, 2}, {0, 1}, {2, 2}, {{1, 1}, {1, 1}},
                                      false, false, false, false);
    std::vector<std::string> details;
    for (const auto& d : builder.diagnostics()) details.push_back(d.detail);
    EXPECT_EQ(details, (std::vector<std::string>{"B-rep curve limit exceeded", "B-spline curve resource limit exceeded",
                                                 "B-rep curve limit exceeded", "B-rep surface limit exceeded",
                                                 "Rational B-spline surface resource limit exceeded"}));
    EXPECT_EQ(builder.nextValue(), 1u);
}

TEST(BuilderGeometryTest, TrimmedConvenienceAddersShareTheirBasisIdentityAndThrowForABadBasis) {
    BrepBuilder builder(2, {}, testing::generousLimits());
    EXPECT_THROW(builder.addTrimmedCircle(frame(), -1.0, {0, 1}, true), std::invalid_argument);
    EXPECT_THROW(builder.addTrimmedLine(Point3(0, 0, 0), Direction3(1, 0, 0), {2, 1}, true), std::invalid_argument);
    EXPECT_TRUE(builder.diagnostics().empty());
    EXPECT_EQ(builder.nextValue(), 1u);

    const CurveId arc = builder.addTrimmedCircle(frame(), 2.0, {0.5, 1.5}, false);
    const auto& trimmed = std::get<geometry::TrimmedCurve>(builder.findCurve(arc)->value());
    EXPECT_EQ(std::get<geometry::CircularCurve>(trimmed.basis()).id(), arc);
    EXPECT_EQ(std::get<geometry::CircularCurve>(trimmed.basis()).domain(), (geometry::ParameterDomain{0, 2 * pi}));
    EXPECT_FALSE(trimmed.sameSense());
    const CurveId segment = builder.addTrimmedLine(Point3(1, 1, 1), Direction3(0, 1, 0), {-1, 3}, true);
    const auto& line = std::get<geometry::TrimmedCurve>(builder.findCurve(segment)->value());
    EXPECT_EQ(line.trim(), (geometry::ParameterDomain{-1, 3}));
    const CurveId oval = builder.addTrimmedEllipse(frame(), 3.0, 1.0, {0, pi}, true);
    EXPECT_EQ(
        std::get<geometry::EllipticalCurve>(std::get<geometry::TrimmedCurve>(builder.findCurve(oval)->value()).basis())
            .id(),
        oval);
    EXPECT_EQ(builder.controlPointsUsed(), 0u);
}

TEST(BuilderGeometryTest, CylinderDomainsFitTheirPCurves) {
    struct Case {
        const char* name;
        geometry::SurfaceParameterDomain start;
        std::vector<ParameterLine> pCurves;
        geometry::SurfaceParameterDomain expected;
    };
    const double tolerance = 1e-12;
    const Case cases[] = {
        {"shifted by one turn",
         {{0, pi / 2}, {0, 10}},
         {ParameterLine(ParameterPoint2(2 * pi + 0.1, 2), {0.9, 10}, {0, 1})},
         {{2 * pi, 2 * pi + pi / 2}, {0, 12}}},
        {"wider than a turn",
         {{0, 1}, {0, 1}},
         {ParameterLine(ParameterPoint2(-0.2, 0.5), {6.4, 0}, {0, 1})},
         {{-0.2, -0.2 + 2 * pi}, {0, 1}}},
        {"full turn kept",
         {{0, 2 * pi}, {-1, 1}},
         {ParameterLine(ParameterPoint2(1, 0), {1, 0}, {0, 1})},
         {{0, 2 * pi}, {-1, 1}}},
        {"no p-curves", {{0.5, 1.5}, {0, 3}}, {}, {{0.5, 1.5}, {0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepBuilder builder(2, {}, testing::generousLimits());
        const SurfaceId cylinder = builder.addCylinder(frame(), 1.0, c.start);
        builder.addCylinder(frame(), 2.0, c.start);  // an unrelated cylinder keeps its domain
        for (const ParameterLine& line : c.pCurves) builder.addPCurve(EdgeId(2, 50), cylinder, line);
        builder.fitCylinderDomains();
        const auto& fitted = std::get<geometry::CylindricalSurface>(builder.brep().storage.surfaces[0].value());
        EXPECT_EQ(fitted.id(), cylinder);
        EXPECT_NEAR(fitted.domain().u.lower, c.expected.u.lower, tolerance);
        EXPECT_NEAR(fitted.domain().u.upper, c.expected.u.upper, tolerance);
        EXPECT_NEAR(fitted.domain().v.lower, c.expected.v.lower, tolerance);
        EXPECT_NEAR(fitted.domain().v.upper, c.expected.v.upper, tolerance);
        EXPECT_EQ(std::get<geometry::CylindricalSurface>(builder.brep().storage.surfaces[1].value()).domain(), c.start);
    }
}

// Whatever the kind of its p-curves, a fitted cylinder's axial domain holds
// every point they reach, and its angular domain every one up to a whole
// number of turns.
TEST(BuilderGeometryTest, FittedCylinderDomainsContainEveryPCurveKind) {
    const geometry::ParametricCurve curves[] = {
        ParameterLine(ParameterPoint2(1, -2), {0.5, 3}, {-1, 0.5}),
        geometry::ParameterCircle(ParameterPoint2(2, 1), {1, 0}, {0, 1}, {0.3, 5.9}),
        geometry::ParameterEllipse(ParameterPoint2(3, 2), {1, 0.2}, {-0.25, 1}, {-2, 3}),
        geometry::ParameterBSplineCurve(
            2, {ParameterPoint2(0, 0), ParameterPoint2(1, 4), ParameterPoint2(2, -3), ParameterPoint2(3, 1)},
            {0, 0.5, 1}, {3, 1, 3}, false, false),
        geometry::ParameterRationalBSplineCurve(2,
                                                {ParameterPoint2(1, 0), ParameterPoint2(1, 1), ParameterPoint2(0, 1)},
                                                {0, 1}, {3, 3}, {1, std::sqrt(0.5), 1}, false, false),
    };
    for (const auto& curve : curves) {
        SCOPED_TRACE(curve.kind());
        BrepBuilder builder(2, {}, testing::generousLimits());
        builder.addCylinder(frame(), 1.0, {{0.5, 1.0}, {0.0, 0.1}});
        builder.addPCurve(EdgeId(2, 50), SurfaceId(2, 1), curve);
        builder.fitCylinderDomains();
        ASSERT_TRUE(builder.diagnostics().empty());
        const auto& fitted = std::get<geometry::CylindricalSurface>(builder.brep().storage.surfaces[0].value());
        const geometry::ParameterDomain domain = curve.domain();
        for (int i = 0; i <= 200; ++i) {
            const auto p = curve.evaluate(std::lerp(domain.lower, domain.upper, i / 200.0)).point;
            EXPECT_LE(fitted.domain().v.lower, p.v);
            EXPECT_GE(fitted.domain().v.upper, p.v);
            const double turns = std::floor((p.u - fitted.domain().u.lower) / (2 * pi));
            EXPECT_LE(p.u - 2 * pi * turns, fitted.domain().u.upper + 1e-9);
        }
    }
}

}  // namespace
}  // namespace morvi::topology
