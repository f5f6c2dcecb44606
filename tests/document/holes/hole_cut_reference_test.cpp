// Hole cuts compared with the reference library cutting the same tools, each
// turned from the same half-section, out of the same block in one cut.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <cmath>
#include <vector>

#include "document/holes/hole_callout.h"
#include "document/holes/hole_cut.h"
#include "tests/document/fixtures/reference_hole_tool.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace hole_cut_reference_test {

using document::HoleBottom;
using document::HoleCallout;
using document::HoleKind;
using geometry::Point3;
using geometry::Vector3;

const geometry::GeometryTolerance kTolerance{};

double referenceVolume(const HoleCallout& hole, const std::vector<Point3>& points) {
    TopTools_ListOfShape arguments;
    arguments.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(60, 60, 20)).Shape());
    TopTools_ListOfShape tools;
    for (const Point3& p : points)
        tools.Append(document::testing::referenceHoleTool(hole, p, hole.depth, 10.0 * kTolerance.linear));
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    EXPECT_TRUE(cut.IsDone());
    GProp_GProps props;
    BRepGProp::VolumeProperties(cut.Shape(), props, 1e-12);
    return props.Mass();
}

HoleCallout custom(HoleKind type, double diameter, double depth, HoleBottom bottom) {
    HoleCallout hole;
    hole.standard = document::HoleStandard::custom;
    hole.type = type;
    hole.boreDiameter = diameter;
    hole.depth = depth;
    hole.bottom = bottom;
    return hole;
}

TEST(HoleCutReference, VolumesMatchTheReferenceCut) {
    HoleCallout counterbore = custom(HoleKind::counterbore, 6, 10, HoleBottom::point118);
    counterbore.counterboreDiameter = 11;
    counterbore.counterboreDepth = 4;
    HoleCallout countersink = custom(HoleKind::countersink, 6, 5, HoleBottom::point120);
    countersink.countersinkDiameter = 10;
    countersink.countersinkAngle = 90;
    struct Case {
        const char* name;
        HoleCallout hole;
        std::vector<Point3> points;
        // The countersink rim: see the closed-form test.
        double allowance = 1e-6;
    };
    const Case cases[] = {
        {"118 degree point", custom(HoleKind::simple, 10, 8, HoleBottom::point118), {{30, 30, 20}}},
        {"counterbore", counterbore, {{30, 30, 20}}},
        {"countersink with a point", countersink, {{30, 30, 20}}, 1e-5},
        {"three holes",
         custom(HoleKind::simple, 8, 12, HoleBottom::point90),
         {{15, 15, 20}, {30, 30, 20}, {45, 45, 20}}},
    };
    const testing::PlanarSolid block = testing::makeBlock(11, 0, 0, 0, 60, 60, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoleCutResult out;
        cutHoles(out, testing::operandOf(block, 1), c.points, Vector3(0, 0, 1), c.hole, kTolerance, 900, {});
        ASSERT_EQ(out.code, "") << out.message;
        EXPECT_NEAR(testing::trimmedRegionVolume(*out.result.brep), referenceVolume(c.hole, c.points), c.allowance);
    }
}

}  // namespace hole_cut_reference_test
}  // namespace morvi::topology

#endif
