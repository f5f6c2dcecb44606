// The B-spline and revolution surface readers: their layouts and refusals,
// and the kernel surfaces they build against the reference library's.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "step/ap242/ap242_brep_builder.h"
#include "tests/step/support/ap242_builder_context.h"
#include "tests/step/support/ap242_files.h"

#if MORVI_TEST_WITH_OCCT
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#endif

namespace morvi::application {
namespace {

using std::numbers::pi;
using step::test::builderContext;
using step::test::replacedOnce;

constexpr int kRows = 3;     // u: degree 2, knots (0, 1) x (3, 3)
constexpr int kColumns = 5;  // v: degree 3, knots (0, 0.5, 1) x (4, 1, 4)

std::array<double, 3> netPoint(int i, int j) {
    return {2.0 * i + 0.3 * j, 1.5 * j - 0.2 * i * i, std::sin(0.7 * i + 0.4 * j)};
}
double netWeight(int i, int j) { return 0.5 + 0.25 * ((i * 3 + j) % 5); }

std::string realLiteral(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string result = text;
    if (result.find_first_of(".eE") == std::string::npos) result += ".";
    return result;
}

// Points #100.., the simple surface #200, the canonical rational one #201.
std::string surfaceData() {
    std::string data;
    std::string net = "(";
    std::string weights = "(";
    for (int i = 0; i < kRows; ++i) {
        net += i == 0 ? "(" : ",(";
        weights += i == 0 ? "(" : ",(";
        for (int j = 0; j < kColumns; ++j) {
            const auto p = netPoint(i, j);
            const std::string id = "#" + std::to_string(100 + i * kColumns + j);
            data += id + "=CARTESIAN_POINT('',(" + realLiteral(p[0]) + "," + realLiteral(p[1]) + "," +
                    realLiteral(p[2]) + "));\n";
            net += (j == 0 ? "" : ",") + id;
            weights += (j == 0 ? "" : ",") + realLiteral(netWeight(i, j));
        }
        net += ")";
        weights += ")";
    }
    net += ")";
    weights += ")";
    data += "#200=B_SPLINE_SURFACE_WITH_KNOTS('',2,3," + net +
            ",.UNSPECIFIED.,.F.,.F.,.F.,(3,3),(4,1,4),(0.,1.),(0.,0.5,1.),.UNSPECIFIED.);\n";
    data += "#201=(BOUNDED_SURFACE()B_SPLINE_SURFACE(2,3," + net +
            ",.UNSPECIFIED.,.F.,.F.,.F.)B_SPLINE_SURFACE_WITH_KNOTS((3,3),(4,1,4),(0.,1.),(0.,0.5,1.),"
            ".UNSPECIFIED.)GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_SURFACE(" +
            weights + ")REPRESENTATION_ITEM('')SURFACE());\n";
    return data;
}

// The first line of `data` that defines `id`.
std::string lineOf(const std::string& data, const std::string& id) {
    const std::size_t at = data.find(id + "=");
    return data.substr(at, data.find('\n', at) - at + 1);
}

TEST(Ap242SurfaceReadersTest, RefusesMalformedBSplineSurfaces) {
    const std::string data = surfaceData();
    const std::string simple = lineOf(data, "#200");
    const std::string rational = lineOf(data, "#201");
    const auto variant = [&](const std::string& line, const std::string& from, const std::string& to) {
        return replacedOnce(replacedOnce(line, line.substr(0, 5), "#300="), from, to);
    };
    struct Case {
        const char* name;
        std::string line;                    // defines #300
        std::optional<std::string> message;  // none: accepted
    };
    const Case cases[] = {
        {"no knots record", "#300=PLANE('',#100);\n", "B_SPLINE_SURFACE_WITH_KNOTS is missing"},
        {"twelve parameters", variant(simple, ",.UNSPECIFIED.);", ");"),
         "B_SPLINE_SURFACE_WITH_KNOTS has an invalid simple or complex parameter layout"},
        {"rational beside the simple layout",
         "#300=(" + variant(simple, "#300=", "").substr(0, variant(simple, "#300=", "").size() - 2) +
             "RATIONAL_B_SPLINE_SURFACE(((1.,1.,1.,1.,1.),(1.,1.,1.,1.,1.),(1.,1.,1.,1.,1.))));\n",
         "RATIONAL_B_SPLINE_SURFACE requires the canonical AP242 complex-instance components"},
        {"rational without BOUNDED_SURFACE", variant(rational, "BOUNDED_SURFACE()", ""),
         "RATIONAL_B_SPLINE_SURFACE requires the canonical AP242 complex-instance components"},
        {"degree zero", variant(simple, "('',2,3,", "('',0,3,"),
         "B-spline surface requires degrees, control net, multiplicities, knots, and knot_spec"},
        {"knot_spec as a string", variant(simple, ",.UNSPECIFIED.);", ",'UNSPECIFIED');"),
         "B-spline surface requires degrees, control net, multiplicities, knots, and knot_spec"},
        {"degree past 32 bits", variant(simple, "('',2,3,", "('',2,4294967296,"),
         "B-spline surface degree exceeds the portable limit"},
        {"self-intersecting", variant(simple, ".F.,.F.,.F.,", ".F.,.F.,.T.,"),
         "B-spline surface closure must be explicit and self_intersect must be false or unknown"},
        {"closure unknown", variant(simple, ".F.,.F.,.F.,", ".U.,.F.,.F.,"),
         "B-spline surface closure must be explicit and self_intersect must be false or unknown"},
        {"row not an aggregate", variant(simple, "(#100,", "#100,(#100,"),
         "B-spline surface control net rows must be aggregates"},
        {"two-coordinate control", variant(simple, "(#100,", "(#99,"),
         "B-spline surface controls must be validated CARTESIAN_POINT references"},
        {"multiplicity zero", variant(simple, "(3,3)", "(3,0)"),
         "B-spline surface knots and multiplicities are malformed"},
        {"negative multiplicity", variant(simple, "(3,3)", "(3,-3)"),
         "B-spline surface knots and multiplicities are malformed"},
        {"multiplicity past 32 bits", variant(simple, "(3,3)", "(3,4294967296)"),
         "B-spline surface knots and multiplicities are malformed"},
        {"real multiplicity", variant(simple, "(3,3)", "(3,3.)"),
         "B-spline surface knots and multiplicities are malformed"},
        {"zero weight", variant(rational, "((0.5,", "((0.,"),
         "Rational B-spline surface weights must be finite and strictly positive"},
        {"weight row not an aggregate",
         variant(rational, "RATIONAL_B_SPLINE_SURFACE((", "RATIONAL_B_SPLINE_SURFACE((1.,"),
         "Rational B-spline surface weight rows must be aggregates"},
        {"net not rectangular", variant(simple, "(#100,", "(#100,#100,"),
         "B-spline surface construction invariants failed"},
        {"self_intersect unknown", variant(simple, ".F.,.F.,.F.,", ".F.,.F.,.U.,"), std::nullopt},
        {"Bezier knot_spec, typed knots",
         variant(variant(simple, "#300=", "#300="), ",.UNSPECIFIED.);", ",.PIECEWISE_BEZIER_KNOTS.);"), std::nullopt},
        {"typed knot", variant(simple, "(0.,1.)", "(PARAMETER_VALUE(0.),1)"), std::nullopt},
        {"complex without rational", variant(rational, "RATIONAL_B_SPLINE_SURFACE", "X_RATIONAL"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = builderContext(data + "#99=CARTESIAN_POINT('',(1.,2.));\n" + c.line);
        Ap242BrepBuilder& context = *built.context;
        const auto id = context.readBSplineSurface(built.instance(300));
        if (!c.message) {
            ASSERT_TRUE(id.has_value()) << context.diagnostics[0].message;
            EXPECT_TRUE(id->isValid());
            continue;
        }
        EXPECT_FALSE(id.has_value());
        ASSERT_EQ(context.diagnostics.size(), 1u);
        EXPECT_EQ(context.diagnostics[0].message, *c.message);
        EXPECT_EQ(context.diagnostics[0].code, Ap242DiagnosticCode::malformedGeometry);
        EXPECT_EQ(context.diagnostics[0].instance, 300u);
    }
}

// A profile of (radius, height) pairs written in the half-plane of `axis`
// through `location`, towards `radial`.
struct RevolutionFile {
    std::string data;
    std::vector<std::array<double, 3>> controls;
};

RevolutionFile revolutionFile(const std::vector<std::array<double, 2>>& profile, bool rational) {
    const std::array<double, 3> location{1.0, 2.0, 3.0};
    const double s = 1.0 / std::sqrt(2.0);
    const std::array<double, 3> axis{0.0, s, s};
    const std::array<double, 3> radial{1.0, 0.0, 0.0};
    RevolutionFile file;
    std::string controls;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        std::array<double, 3> p{};
        for (int k = 0; k < 3; ++k) p[k] = location[k] + profile[i][0] * radial[k] + profile[i][1] * axis[k];
        file.controls.push_back(p);
        const std::string id = "#" + std::to_string(500 + i);
        file.data += id + "=CARTESIAN_POINT('',(" + realLiteral(p[0]) + "," + realLiteral(p[1]) + "," +
                     realLiteral(p[2]) + "));\n";
        controls += (i == 0 ? "" : ",") + id;
    }
    file.data +=
        "#400=CARTESIAN_POINT('',(1.,2.,3.));\n#401=DIRECTION('',(0.,1.,1.));\n"
        "#402=AXIS1_PLACEMENT('',#400,#401);\n";
    if (!rational)
        file.data += "#403=B_SPLINE_CURVE_WITH_KNOTS('',3,(" + controls +
                     "),.UNSPECIFIED.,.F.,.F.,(4,1,4),(0.,0.5,1.),.UNSPECIFIED.);\n";
    else
        file.data += "#403=(BOUNDED_CURVE()B_SPLINE_CURVE(3,(" + controls +
                     "),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS((4,1,4),(0.,0.5,1.),.UNSPECIFIED.)CURVE()"
                     "GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_CURVE((1.,0.5,2.,1.,1.5))"
                     "REPRESENTATION_ITEM(''));\n";
    file.data += "#404=SURFACE_OF_REVOLUTION('',#403,#402);\n";
    return file;
}

const std::vector<std::array<double, 2>> kProfile{{2.0, 0.0}, {3.0, 1.0}, {2.5, 2.0}, {4.0, 3.0}, {1.0, 4.5}};

TEST(Ap242SurfaceReadersTest, RefusesMalformedSurfacesOfRevolution) {
    const std::string good = revolutionFile(kProfile, false).data;
    struct Case {
        const char* name;
        std::string data;
        std::optional<std::string> message;
        std::uint64_t instance;
        Ap242DiagnosticCode code = Ap242DiagnosticCode::malformedGeometry;
    };
    const Case cases[] = {
        {"no axis position", replacedOnce(good, "#403,#402);", "#403);"),
         "SURFACE_OF_REVOLUTION requires a swept curve and axis position", 404},
        {"axis position of another kind", replacedOnce(good, "#403,#402);", "#403,#400);"),
         "SURFACE_OF_REVOLUTION requires an explicit AXIS1_PLACEMENT", 404},
        {"axis omitted", replacedOnce(good, "('',#400,#401)", "('',#400,$)"),
         "SURFACE_OF_REVOLUTION requires an explicit AXIS1_PLACEMENT", 404},
        {"location not indexed",
         replacedOnce(good, "('',#400,#401)", "('',#405,#401)") + "#405=CARTESIAN_POINT('',(1.,2.));\n",
         "AXIS1_PLACEMENT requires a location and axis direction", 402},
        {"swept line",
         replacedOnce(good, "#403,#402);", "#407,#402);") + "#406=VECTOR('',#401,1.);\n#407=LINE('',#400,#406);\n",
         "SURFACE_OF_REVOLUTION swept curve must be a B-spline curve", 407, Ap242DiagnosticCode::unsupportedEntity},
        {"swept curve refused", replacedOnce(good, ".F.,.F.,(4,1,4)", ".F.,.T.,(4,1,4)"),
         "B-spline closure must be explicit and self_intersect must be false or unknown", 403},
        {"on the axis", revolutionFile({{0, 0}, {1e-6, 1}, {0, 2}, {0, 3}, {0, 4}}, false).data,
         "SURFACE_OF_REVOLUTION swept curve lies on its axis", 404},
        {"on both sides", revolutionFile({{2, 0}, {1, 1}, {-1, 2}, {1, 3}, {2, 4}}, false).data,
         "SURFACE_OF_REVOLUTION swept curve must lie in one axial half-plane", 404},
        {"just beyond the axis", revolutionFile({{2, 0}, {1, 1}, {-5e-6, 2}, {1, 3}, {2, 4}}, false).data, std::nullopt,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = builderContext(c.data);
        Ap242BrepBuilder& context = *built.context;
        const auto id = context.readRevolutionSurface(built.instance(404));
        if (!c.message) {
            ASSERT_TRUE(id.has_value()) << context.diagnostics[0].message;
            EXPECT_TRUE(context.revolutionSet.contains(*id));
            continue;
        }
        EXPECT_FALSE(id.has_value());
        EXPECT_TRUE(context.revolutionSet.empty());
        ASSERT_EQ(context.diagnostics.size(), 1u);
        EXPECT_EQ(context.diagnostics[0].message, *c.message);
        EXPECT_EQ(context.diagnostics[0].instance, c.instance);
        EXPECT_EQ(context.diagnostics[0].code, c.code);
    }
}

#if MORVI_TEST_WITH_OCCT
double relativeDistance(const geometry::Point3& ours, const gp_Pnt& theirs, double size) {
    return std::hypot(ours.x() - theirs.X(), ours.y() - theirs.Y(), ours.z() - theirs.Z()) / size;
}

TEST(Ap242SurfaceReadersTest, BSplineSurfacesAgreeWithTheReferenceLibrary) {
    TColgp_Array2OfPnt poles(1, kRows, 1, kColumns);
    TColStd_Array2OfReal weights(1, kRows, 1, kColumns);
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j) {
            const auto p = netPoint(i, j);
            poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
            weights.SetValue(i + 1, j + 1, netWeight(i, j));
        }
    TColStd_Array1OfReal uKnots(1, 2), vKnots(1, 3);
    TColStd_Array1OfInteger uMults(1, 2), vMults(1, 3);
    uKnots.SetValue(1, 0.0), uKnots.SetValue(2, 1.0), uMults.SetValue(1, 3), uMults.SetValue(2, 3);
    vKnots.SetValue(1, 0.0), vKnots.SetValue(2, 0.5), vKnots.SetValue(3, 1.0);
    vMults.SetValue(1, 4), vMults.SetValue(2, 1), vMults.SetValue(3, 4);
    for (const bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        const Handle(Geom_BSplineSurface) reference =
            rational ? new Geom_BSplineSurface(poles, weights, uKnots, vKnots, uMults, vMults, 2, 3)
                     : new Geom_BSplineSurface(poles, uKnots, vKnots, uMults, vMults, 2, 3);
        auto built = builderContext(surfaceData());
        const auto id = built.context->readBSplineSurface(built.instance(rational ? 201 : 200));
        ASSERT_TRUE(id.has_value());
        const geometry::AnalyticSurface& surface = *built.context->builder.brep().findSurface(*id);
        EXPECT_EQ(surface.kind(), rational ? geometry::SurfaceKind::rationalBSpline : geometry::SurfaceKind::bspline);
        for (int k = 0; k < 1000; ++k) {
            const double u = (k % 40) / 39.0;
            const double v = (k / 40) / 24.0;
            ASSERT_LE(relativeDistance(geometry::surfacePointAt(surface, u, v), reference->Value(u, v), 10.0), 1e-12)
                << u << ", " << v;
        }
    }
}

TEST(Ap242SurfaceReadersTest, SurfacesOfRevolutionAgreeWithTheReferenceLibrary) {
    for (const bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        const RevolutionFile file = revolutionFile(kProfile, rational);
        auto built = builderContext(file.data);
        const auto id = built.context->readRevolutionSurface(built.instance(404));
        ASSERT_TRUE(id.has_value()) << built.context->diagnostics[0].message;
        EXPECT_TRUE(built.context->revolutionSet.contains(*id));
        const geometry::AnalyticSurface& surface = *built.context->builder.brep().findSurface(*id);
        EXPECT_EQ(surface.kind(), geometry::SurfaceKind::revolution);

        TColgp_Array1OfPnt poles(1, static_cast<int>(file.controls.size()));
        TColStd_Array1OfReal curveWeights(1, static_cast<int>(file.controls.size()));
        const double w[] = {1.0, 0.5, 2.0, 1.0, 1.5};
        for (std::size_t i = 0; i < file.controls.size(); ++i) {
            poles.SetValue(static_cast<int>(i) + 1,
                           gp_Pnt(file.controls[i][0], file.controls[i][1], file.controls[i][2]));
            curveWeights.SetValue(static_cast<int>(i) + 1, w[i]);
        }
        TColStd_Array1OfReal knots(1, 3);
        TColStd_Array1OfInteger mults(1, 3);
        knots.SetValue(1, 0.0), knots.SetValue(2, 0.5), knots.SetValue(3, 1.0);
        mults.SetValue(1, 4), mults.SetValue(2, 1), mults.SetValue(3, 4);
        const Handle(Geom_BSplineCurve) meridian = rational
                                                       ? new Geom_BSplineCurve(poles, curveWeights, knots, mults, 3)
                                                       : new Geom_BSplineCurve(poles, knots, mults, 3);
        const Handle(Geom_SurfaceOfRevolution) reference =
            new Geom_SurfaceOfRevolution(meridian, gp_Ax1(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 1)));
        // Ours runs (angle, profile parameter), from the half-plane of the
        // control point farthest from the axis, which holds the whole curve.
        for (int k = 0; k < 1000; ++k) {
            const double angle = 2.0 * pi * (k % 40) / 39.0;
            const double t = (k / 40) / 24.0;
            ASSERT_LE(relativeDistance(geometry::surfacePointAt(surface, angle, t), reference->Value(angle, t), 10.0),
                      1e-12)
                << angle << ", " << t;
        }
    }
}
#endif

}  // namespace
}  // namespace morvi::application
