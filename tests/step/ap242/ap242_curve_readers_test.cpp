// The curve readers: conics bounded by their edge's ends, trimmed lines and
// conics in the file's units, B-spline curves with their refusals, and the
// kernel curves they build against closed forms and the reference library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "step/ap242/ap242_brep_builder.h"
#include "tests/step/support/ap242_builder_context.h"

#if MORVI_TEST_WITH_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#endif

namespace morvi::application {
namespace {

using std::numbers::pi;
using step::test::builderContext;

constexpr double degree = pi / 180.0;

const std::string kCurves =
    "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=DIRECTION('',(0.,0.,1.));\n#3=DIRECTION('',(1.,0.,0.));\n"
    "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n#5=CIRCLE('',#4,5.);\n#6=ELLIPSE('',#4,8.,3.);\n"
    "#7=AXIS2_PLACEMENT_3D('',#1,#2,$);\n#8=CIRCLE('',#7,5.);\n#9=CIRCLE('',#4,POSITIVE_LENGTH_MEASURE(5.));\n"
    "#10=ELLIPSE('',#4,8.);\n"
    "#11=TRIMMED_CURVE('',#5,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(90.)),.T.,.PARAMETER.);\n"
    "#12=TRIMMED_CURVE('',#5,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(90.)),.F.,.PARAMETER.);\n"
    "#13=VECTOR('',#3,10.);\n#14=LINE('',#1,#13);\n"
    "#15=TRIMMED_CURVE('',#14,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.T.,.PARAMETER.);\n"
    "#16=TRIMMED_CURVE('',#14,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.F.,.PARAMETER.);\n"
    "#17=CARTESIAN_POINT('',(5.,0.,0.));\n#18=TRIMMED_CURVE('',#5,(#17),(#17),.T.,.CARTESIAN.);\n"
    "#19=HYPERBOLA('',#4,1.,1.);\n#20=TRIMMED_CURVE('',#19,(0.),(1.),.T.,.PARAMETER.);\n"
    "#21=TRIMMED_CURVE('',#5,(0.),(1.),.T.);\n#22=TRIMMED_CURVE('',#8,(0.),(1.),.T.,.PARAMETER.);\n"
    "#23=ELLIPSE('',#4,1.);\n#24=TRIMMED_CURVE('',#23,(0.),(1.),.T.,.PARAMETER.);\n"
    "#25=LINE('',#1);\n#26=TRIMMED_CURVE('',#25,(0.),(1.),.T.,.PARAMETER.);\n"
    "#27=LINE('',#1,#3);\n#28=TRIMMED_CURVE('',#27,(0.),(1.),.T.,.PARAMETER.);\n"
    "#29=VECTOR('',#3,0.);\n#30=LINE('',#1,#29);\n#31=TRIMMED_CURVE('',#30,(0.),(1.),.T.,.PARAMETER.);\n"
    "#32=TRIMMED_CURVE('',#6,(#17,PARAMETER_VALUE(30.)),(200.),.F.,.PARAMETER.);\n"
    "#33=TRIMMED_CURVE('',#5,(1.E90),(0.),.T.,.PARAMETER.);\n";

geometry::Point3 onCircle(double radius, double angle) {
    return geometry::Point3(radius * std::cos(angle), radius * std::sin(angle), 0.0);
}

geometry::ParameterDomain domainOf(const Ap242BrepBuilder& context, const topology::CurveId& id) {
    const geometry::AnalyticCurve* curve = context.builder.findCurve(id);
    if (curve == nullptr) return {};
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve->value())) return trimmed->trim();
    return curve->domain();
}

TEST(Ap242CurveReadersTest, BoundsConicsByTheirEdgeEnds) {
    struct Case {
        const char* name;
        std::uint64_t curve;
        double startAngle;
        double endAngle;
        bool sameSense;
        double lower;
        double upper;
    };
    const Case cases[] = {
        {"closed edge", 5, 30 * degree, 30 * degree, true, 30 * degree, 390 * degree},
        {"closed edge against the curve", 5, 30 * degree, 30 * degree, false, 30 * degree, 390 * degree},
        {"across the seam", 5, 350 * degree, 10 * degree, true, 350 * degree, 370 * degree},
        {"across the seam against the curve", 5, 350 * degree, 10 * degree, false, 10 * degree, 350 * degree},
        {"radius as a typed measure", 9, 0.0, 90 * degree, true, 0.0, 90 * degree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = builderContext(kCurves);
        Ap242BrepBuilder& context = *built.context;
        const auto id = context.readConicOrTrimmedCurve(built.instance(c.curve), onCircle(5.0, c.startAngle),
                                                        onCircle(5.0, c.endAngle), c.sameSense);
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(context.diagnostics.empty());
        const geometry::ParameterDomain domain = domainOf(context, *id);
        EXPECT_NEAR(domain.lower, c.lower, 1e-12);
        EXPECT_NEAR(domain.upper, c.upper, 1e-12);
    }
    // An ellipse's end points find their angles through its own semi-axes.
    auto built = builderContext(kCurves);
    const auto ellipse = built.context->readConicOrTrimmedCurve(
        built.instance(6), geometry::Point3(8.0 * std::cos(1.0), 3.0 * std::sin(1.0), 0.0),
        geometry::Point3(-8.0, 0.0, 0.0), true);
    ASSERT_TRUE(ellipse.has_value());
    EXPECT_NEAR(domainOf(*built.context, *ellipse).lower, 1.0, 1e-12);
    EXPECT_NEAR(domainOf(*built.context, *ellipse).upper, pi, 1e-12);
    // Not a conic: none, and nothing to say.
    EXPECT_FALSE(
        built.context->readConicOrTrimmedCurve(built.instance(14), onCircle(1, 0), onCircle(1, 1), true).has_value());
    EXPECT_EQ(built.context->diagnostics.size(), 0u);
}

TEST(Ap242CurveReadersTest, TrimsInTheFilesUnits) {
    struct Case {
        const char* name;
        std::uint64_t curve;
        double millimetresPerUnit;
        double radiansPerUnit;
        double lower;
        double upper;
    };
    const Case cases[] = {
        {"degrees along", 11, 1.0, degree, 0.0, pi / 2.0},
        {"degrees against", 12, 1.0, degree, pi / 2.0, 2.0 * pi},
        {"line in metres", 15, 1000.0, 1.0, 0.0, 10000.0},
        {"ellipse with a point trim first, against", 32, 1.0, degree, 200 * degree, 390 * degree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = builderContext(kCurves, c.millimetresPerUnit, c.radiansPerUnit);
        const auto id =
            built.context->readConicOrTrimmedCurve(built.instance(c.curve), onCircle(1, 0), onCircle(1, 0), true);
        ASSERT_TRUE(id.has_value()) << built.context->diagnostics[0].message;
        const geometry::ParameterDomain domain = domainOf(*built.context, *id);
        EXPECT_NEAR(domain.lower, c.lower, 1e-12 * std::max(1.0, c.upper));
        EXPECT_NEAR(domain.upper, c.upper, 1e-12 * std::max(1.0, c.upper));
    }
}

TEST(Ap242CurveReadersTest, ConicsAreTheSameCurveInEveryUnit) {
    // One circle of radius 5 mm trimmed to a quarter turn, written in
    // millimetres and radians, metres, inches and degrees.
    struct File {
        const char* name;
        double millimetresPerUnit;
        double radiansPerUnit;
        std::string radius;
        std::string trim;
    };
    const File files[] = {
        {"mm", 1.0, 1.0, "5.", "1.5707963267948966"},
        {"m", 1000.0, 1.0, "0.005", "1.5707963267948966"},
        {"inch", 25.4, 1.0, "0.19685039370078741", "1.5707963267948966"},
        {"degree", 1.0, degree, "5.", "90."},
    };
    std::optional<std::vector<geometry::Point3>> reference;
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        auto built = builderContext(
            "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=DIRECTION('',(0.,0.,1.));\n"
            "#3=DIRECTION('',(1.,0.,0.));\n#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n"
            "#5=CIRCLE('',#4," +
                f.radius + ");\n#6=TRIMMED_CURVE('',#5,(0.),(" + f.trim + "),.T.,.PARAMETER.);\n",
            f.millimetresPerUnit, f.radiansPerUnit);
        std::vector<geometry::Point3> samples;
        for (const std::uint64_t curveId : {5u, 6u}) {
            const auto id = built.context->readConicOrTrimmedCurve(built.instance(curveId), onCircle(5.0, 0.2),
                                                                   onCircle(5.0, 1.2), true);
            ASSERT_TRUE(id.has_value());
            const geometry::AnalyticCurve& curve = *built.context->builder.findCurve(*id);
            const geometry::ParameterDomain domain = curve.domain();
            for (int i = 0; i <= 16; ++i)
                samples.push_back(curve.pointAt(domain.lower + (domain.upper - domain.lower) * i / 16));
        }
        if (!reference) {
            reference = samples;
            continue;
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(samples[i].x(), (*reference)[i].x(), 1e-12 * 5.0);
            EXPECT_NEAR(samples[i].y(), (*reference)[i].y(), 1e-12 * 5.0);
        }
    }
}

const std::string kSplines =
    "#40=CARTESIAN_POINT('',(0.,0.,0.));\n#41=CARTESIAN_POINT('',(1.,2.,0.));\n"
    "#42=CARTESIAN_POINT('',(3.,2.,1.));\n#43=CARTESIAN_POINT('',(4.,0.,0.));\n"
    "#44=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);\n"
    "#45=(BOUNDED_CURVE()B_SPLINE_CURVE(3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.)"
    "B_SPLINE_CURVE_WITH_KNOTS((4,4),(0.,1.),.UNSPECIFIED.)CURVE()GEOMETRIC_REPRESENTATION_ITEM()"
    "RATIONAL_B_SPLINE_CURVE((1.,2.,0.5,1.))REPRESENTATION_ITEM(''));\n"
    "#46=(B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.)"
    "RATIONAL_B_SPLINE_CURVE((1.,2.,0.5,1.)));\n"
    "#47=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.T.,(4,4),(0.,1.),.UNSPECIFIED.);\n"
    "#48=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.U.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);\n"
    "#49=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,0,4),(0.,0.5,1.),.UNSPECIFIED.);\n"
    "#50=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4.),(0.,1.),.UNSPECIFIED.);\n"
    "#51=CARTESIAN_POINT('',(1.,2.));\n"
    "#52=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#51,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);\n"
    "#53=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.));\n"
    "#54=B_SPLINE_CURVE_WITH_KNOTS('',0,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);\n"
    "#55=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,'x'),.UNSPECIFIED.);\n"
    "#56=(BOUNDED_CURVE()B_SPLINE_CURVE(3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.)"
    "B_SPLINE_CURVE_WITH_KNOTS((4,4),(0.,1.),.UNSPECIFIED.)RATIONAL_B_SPLINE_CURVE((1.,0.,0.5,1.)));\n"
    "#57=B_SPLINE_CURVE_WITH_KNOTS('',3,(#40,#41,#42,#43),.UNSPECIFIED.,.F.,.F.,(4,4),(1.,0.),.UNSPECIFIED.);\n"
    "#58=CIRCLE('',#40,1.);\n"
    "#60=CARTESIAN_POINT('',(1.E-9,0.,0.));\n"
    "#61=B_SPLINE_CURVE_WITH_KNOTS('',2,(#40,#41,#43,#42,#60),.UNSPECIFIED.,.T.,.F.,(3,1,1,3),(0.,1.,2.,3.),"
    ".UNSPECIFIED.);\n"
    "#62=B_SPLINE_CURVE_WITH_KNOTS('',2,(#40,#41,#43,#42,#40),.UNSPECIFIED.,.T.,.F.,(3,1,1,3),(0.,1.,2.,3.),"
    ".UNSPECIFIED.);\n";

TEST(Ap242CurveReadersTest, RefusesMalformedCurvesNamingTheRightInstance) {
    struct Case {
        std::uint64_t curve;
        bool spline;
        std::string message;
        std::uint64_t instance;
        Ap242DiagnosticCode code = Ap242DiagnosticCode::malformedGeometry;
    };
    const Case cases[] = {
        {8, false, "Conic requires a validated AXIS2_PLACEMENT_3D", 8},
        {10, false, "Conic radii are malformed", 10},
        {21, false, "TRIMMED_CURVE has malformed basis or trims", 21},
        {18, false, "TRIMMED_CURVE requires parameter trims and .PARAMETER. preference", 18},
        {20, false, "This trim iteration supports LINE, CIRCLE, and ELLIPSE basis curves", 19,
         Ap242DiagnosticCode::unsupportedEntity},
        {22, false, "Trim basis requires a validated AXIS2_PLACEMENT_3D", 8},
        {24, false, "Trim basis has malformed conic radii", 23},
        {26, false, "Trimmed LINE requires a point and VECTOR", 25},
        {28, false, "Trimmed LINE requires a validated point and VECTOR", 27},
        {31, false, "Trimmed LINE VECTOR must have a finite positive magnitude", 29},
        {16, false, "Trimmed LINE parameters disagree with sense_agreement", 16},
        {46, true, "RATIONAL_B_SPLINE_CURVE requires the canonical AP242 complex-instance components", 46},
        {47, true, "B-spline closure must be explicit and self_intersect must be false or unknown", 47},
        {48, true, "B-spline closure must be explicit and self_intersect must be false or unknown", 48},
        {49, true, "B-spline multiplicities must be positive integers", 49},
        {50, true, "B-spline multiplicities must be positive integers", 50},
        {52, true, "B-spline controls must be validated CARTESIAN_POINT references", 52},
        {53, true, "B_SPLINE_CURVE_WITH_KNOTS has an invalid simple or complex parameter layout", 53},
        {54, true, "B_SPLINE_CURVE_WITH_KNOTS requires degree, controls, multiplicities, knots, and knot_spec", 54},
        {55, true, "B-spline knots must be finite numbers", 55},
        {56, true, "Rational B-spline weights must be finite and strictly positive", 56},
        {57, true, "B-spline construction invariants failed", 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " #" + std::to_string(c.curve));
        auto built = builderContext(kCurves + kSplines, 1.0, degree);
        Ap242BrepBuilder& context = *built.context;
        const auto id =
            c.spline ? context.readBSplineCurve(built.instance(c.curve))
                     : context.readConicOrTrimmedCurve(built.instance(c.curve), onCircle(5, 0), onCircle(5, 1), true);
        EXPECT_FALSE(id.has_value());
        ASSERT_EQ(context.diagnostics.size(), 1u);
        EXPECT_EQ(context.diagnostics[0].message, c.message);
        EXPECT_EQ(context.diagnostics[0].code, c.code);
        EXPECT_EQ(context.diagnostics[0].instance, c.instance);
        EXPECT_EQ(context.diagnostics[0].severity, 1u);
    }
    // Not a B-spline: none, silently.
    auto built = builderContext(kCurves + kSplines);
    EXPECT_FALSE(built.context->readBSplineCurveData(built.instance(58)).has_value());
    EXPECT_TRUE(built.context->diagnostics.empty());
}

TEST(Ap242CurveReadersTest, HugeTrimsEndWithoutTurningForever) {
    // 1e90 radians minus whole turns is no exact number; the reader must
    // still finish, with the kernel left to judge the range.
    auto built = builderContext(kCurves);
    std::optional<topology::CurveId> id;
    std::string refusal;
    try {
        id = built.context->readConicOrTrimmedCurve(built.instance(33), onCircle(5, 0), onCircle(5, 1), true);
    } catch (const std::invalid_argument& error) {
        refusal = error.what();
    }
    if (refusal.empty()) {
        ASSERT_TRUE(id.has_value());
        EXPECT_FALSE(id->isValid());
        ASSERT_FALSE(built.context->builder.diagnostics().empty());
        refusal = built.context->builder.diagnostics()[0].detail;
    }
    EXPECT_EQ(refusal, "Curve parameter domain must be finite and increasing");
}

TEST(Ap242CurveReadersTest, BuildsNearlyClosedSplinesOpen) {
    auto built = builderContext(kCurves + kSplines);
    Ap242BrepBuilder& context = *built.context;
    // Written closed, ends 1e-9 apart: far inside any modelling tolerance,
    // outside the kernel's exact closure.
    const auto nearly = context.readBSplineCurve(built.instance(61));
    ASSERT_TRUE(nearly.has_value());
    const auto exact = context.readBSplineCurve(built.instance(62));
    ASSERT_TRUE(exact.has_value());
    EXPECT_TRUE(context.diagnostics.empty());
    EXPECT_FALSE(std::get<geometry::BSplineCurve>(context.builder.findCurve(*nearly)->value()).closed());
    EXPECT_TRUE(std::get<geometry::BSplineCurve>(context.builder.findCurve(*exact)->value()).closed());
}

#if MORVI_TEST_WITH_OCCT
// The reference library's curve made from the same numbers, in millimetres.
Handle(Geom_BSplineCurve)
    referenceCurve(const std::vector<std::array<double, 3>>& poles, const std::vector<double>& weights,
                   const std::vector<double>& knots, const std::vector<int>& multiplicities, int degree, double scale) {
    TColgp_Array1OfPnt p(1, static_cast<int>(poles.size()));
    for (std::size_t i = 0; i < poles.size(); ++i)
        p.SetValue(static_cast<int>(i) + 1, gp_Pnt(poles[i][0] * scale, poles[i][1] * scale, poles[i][2] * scale));
    TColStd_Array1OfReal k(1, static_cast<int>(knots.size()));
    TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
    for (std::size_t i = 0; i < knots.size(); ++i) {
        k.SetValue(static_cast<int>(i) + 1, knots[i]);
        m.SetValue(static_cast<int>(i) + 1, multiplicities[i]);
    }
    if (weights.empty()) return new Geom_BSplineCurve(p, k, m, degree);
    TColStd_Array1OfReal w(1, static_cast<int>(weights.size()));
    for (std::size_t i = 0; i < weights.size(); ++i) w.SetValue(static_cast<int>(i) + 1, weights[i]);
    return new Geom_BSplineCurve(p, w, k, m, degree);
}

TEST(Ap242CurveReadersTest, SplinesAgreeWithTheReferenceLibrary) {
    const std::vector<std::array<double, 3>> poles{{0, 0, 0},  {1, 2, 0.5}, {3, 2.5, 1}, {4, 0, -1},
                                                   {5, -1, 0}, {6.5, 1, 2}, {8, 0, 0}};
    const std::vector<double> weights{1.0, 2.0, 0.5, 1.5, 0.75, 3.0, 1.0};
    const std::vector<double> knots{0.0, 0.25, 0.5, 0.75, 1.0};
    const std::vector<int> multiplicities{4, 1, 1, 1, 4};
    std::string data;
    std::string controls;
    for (std::size_t i = 0; i < poles.size(); ++i) {
        const std::string id = "#" + std::to_string(100 + i);
        data += id + "=CARTESIAN_POINT('',(" + std::to_string(poles[i][0]) + "," + std::to_string(poles[i][1]) + "," +
                std::to_string(poles[i][2]) + "));\n";
        controls += (i == 0 ? "" : ",") + id;
    }
    data += "#200=B_SPLINE_CURVE_WITH_KNOTS('',3,(" + controls +
            "),.UNSPECIFIED.,.F.,.F.,(4,1,1,1,4),(0.,0.25,0.5,0.75,1.),.UNSPECIFIED.);\n";
    data += "#201=(BOUNDED_CURVE()B_SPLINE_CURVE(3,(" + controls +
            "),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS((4,1,1,1,4),(0.,0.25,0.5,0.75,1.),.UNSPECIFIED.)"
            "CURVE()GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_CURVE((1.,2.,0.5,1.5,0.75,3.,1.))"
            "REPRESENTATION_ITEM(''));\n";
    for (const double scale : {1.0, 1000.0, 25.4}) {
        for (const bool rational : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (rational ? " rational" : ""));
            auto built = builderContext(data, scale);
            const auto id = built.context->readBSplineCurve(built.instance(rational ? 201 : 200));
            ASSERT_TRUE(id.has_value());
            const geometry::AnalyticCurve& curve = *built.context->builder.findCurve(*id);
            EXPECT_EQ(curve.kind(), rational ? geometry::CurveKind::rationalBSpline : geometry::CurveKind::bspline);
            const Handle(Geom_BSplineCurve) reference =
                referenceCurve(poles, rational ? weights : std::vector<double>{}, knots, multiplicities, 3, scale);
            const double size = 8.0 * scale;
            for (int i = 0; i < 1000; ++i) {
                const double t = i / 999.0;
                const geometry::Point3 ours = curve.pointAt(t);
                const gp_Pnt theirs = reference->Value(t);
                ASSERT_NEAR(ours.x(), theirs.X(), 1e-12 * size) << t;
                ASSERT_NEAR(ours.y(), theirs.Y(), 1e-12 * size) << t;
                ASSERT_NEAR(ours.z(), theirs.Z(), 1e-12 * size) << t;
            }
        }
    }
}
#endif

}  // namespace
}  // namespace morvi::application
