#include "document/sketch/sketch_plane_coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"

namespace morvi::document {
namespace {

using geometry::Point3;

SketchFeature sketchOn(const geometry::AxisPlacement3& frame, std::uint16_t schema) {
    SketchFeature sketch;
    sketch.frame = frame;
    sketch.header.parameterSchema = schema;
    return sketch;
}

// A plane whose axes are the rational directions (3, 4, 0)/5, (-4, 3, 0)/5
// and z: coordinates are exact dot products, worked out by hand.
const geometry::AxisPlacement3 turned(Point3(1, 2, 3), geometry::Direction3(0, 0, 1),
                                      geometry::Direction3(0.6, 0.8, 0));

TEST(SketchPlaneCoordinates, FrameAxesMapToUnitCoordinates) {
    for (const std::uint16_t schema : {std::uint16_t{23}, std::uint16_t{24}}) {
        SCOPED_TRACE(schema);
        const SketchFeature sketch = sketchOn(turned, schema);
        const auto near = [](const Point3& a, const Point3& b) { return (a - b).length() < 1e-14; };
        EXPECT_TRUE(near(toSketchPlane(sketch, Point3(1, 2, 3)), Point3(0, 0, 0)));
        EXPECT_TRUE(near(toSketchPlane(sketch, Point3(1, 2, 4)), Point3(0, 0, 1)));
        EXPECT_TRUE(near(toSketchPlane(sketch, Point3(1 + 3 * 0.6, 2 + 3 * 0.8, 3)), Point3(3, 0, 0)));
        // (5, 5, 1) - origin = (4, 3, -2); y is (-0.8, 0.6, 0): x = 4.8, y = -1.4, height -2.
        EXPECT_TRUE(near(toSketchPlane(sketch, Point3(5, 5, 1)), Point3(4.8, -1.4, -2)));
    }
}

TEST(SketchPlaneCoordinates, PointsOnThePlaneHaveHeightExactlyZeroFromSchema24) {
    const geometry::AxisPlacement3 leaning(Point3(0.1, 0.2, 0.3), geometry::Direction3(1, 1, 1),
                                           geometry::Direction3(1, -1, 0));
    int heightsNotZero = 0;
    for (int i = 1; i <= 50; ++i) {
        const double far = 1e3 * i + 0.37;
        const Point3 onPlane =
            leaning.origin() + leaning.xDirection().vector() * far + leaning.yDirection().vector() * (0.61 * far);
        EXPECT_EQ(toSketchPlane(sketchOn(leaning, 24), onPlane).z(), 0.0) << i;
        const double old = toSketchPlane(sketchOn(leaning, 23), onPlane).z();
        EXPECT_LT(std::fabs(old), 1e-9);
        if (old != 0.0) ++heightsNotZero;
    }
    // Without the snap rounding leaves heights beside zero somewhere.
    EXPECT_GT(heightsNotZero, 0);
}

TEST(SketchPlaneCoordinates, RefusesWhatIsNotFinite) {
    const SketchFeature sketch = sketchOn(turned, 24);
    std::string message;
    try {
        (void)toSketchPlane(sketchOn(geometry::AxisPlacement3(Point3(-1e308, 0, 0), geometry::Direction3(0, 0, 1),
                                                              geometry::Direction3(1, 0, 0)),
                                     24),
                            Point3(1e308, 0, 0));
    } catch (const std::invalid_argument& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Geometry coordinates must be finite");
}

}  // namespace
}  // namespace morvi::document
