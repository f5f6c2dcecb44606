// The angle of a point on a circle or ellipse against the closed form: the
// point is made from its angle on a tilted frame and must give it back.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "topology/blends/conic_point_angle.h"

namespace morvi::topology::testing {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using std::numbers::pi;

AxisPlacement3 tiltedFrame() {
    return AxisPlacement3(Point3(3.0, -2.0, 7.5), Direction3(1.0, 2.0, 2.0), Direction3(0.0, 1.0, -1.0));
}

Point3 conicPoint(const AxisPlacement3& frame, double a, double b, double angle, double scale = 1.0) {
    const auto& x = frame.xDirection();
    const auto& y = frame.yDirection();
    const double u = scale * a * std::cos(angle);
    const double v = scale * b * std::sin(angle);
    const Point3& o = frame.origin();
    return Point3(o.x() + u * x.x() + v * y.x(), o.y() + u * x.y() + v * y.y(), o.z() + u * x.z() + v * y.z());
}

TEST(ConicPointAngle, GivesBackTheAngleOfPointsOnCirclesAndEllipses) {
    const AxisPlacement3 frame = tiltedFrame();
    struct Conic {
        double a;
        double b;
    };
    for (const Conic conic : {Conic{5.0, 5.0}, Conic{8.0, 3.0}, Conic{0.25, 40.0}}) {
        for (const double angle : {0.0, 0.3, pi / 2.0, 2.0, pi, 4.0, 3.0 * pi / 2.0, 6.0, 2.0 * pi - 1e-9}) {
            SCOPED_TRACE(std::to_string(conic.a) + "x" + std::to_string(conic.b) + " at " + std::to_string(angle));
            const double found = conicPointAngle(frame, conic.a, conic.b, conicPoint(frame, conic.a, conic.b, angle));
            EXPECT_NEAR(found, angle, 1e-12);
            // A point off the conic, inside or outside it, has the angle of
            // its scaled projection; a lift along the axis changes nothing.
            EXPECT_NEAR(conicPointAngle(frame, conic.a, conic.b, conicPoint(frame, conic.a, conic.b, angle, 1.7)),
                        angle, 1e-12);
            const Point3 onConic = conicPoint(frame, conic.a, conic.b, angle, 0.4);
            const auto& axis = frame.axis();
            const Point3 lifted(onConic.x() + 9.0 * axis.x(), onConic.y() + 9.0 * axis.y(),
                                onConic.z() + 9.0 * axis.z());
            EXPECT_NEAR(conicPointAngle(frame, conic.a, conic.b, lifted), angle, 1e-12);
        }
    }
}

TEST(ConicPointAngle, StaysBelowAWholeTurn) {
    // Just below the x axis the angle would round up to exactly 2 pi, which
    // is where a range starts, not where it ends.
    const AxisPlacement3 frame(Point3(0.0, 0.0, 0.0), Direction3(0.0, 0.0, 1.0), Direction3(1.0, 0.0, 0.0));
    const double belowAxis = conicPointAngle(frame, 2.0, 1.0, Point3(2.0, -1e-300, 0.0));
    EXPECT_GE(belowAxis, 0.0);
    EXPECT_LT(belowAxis, 2.0 * pi);
    const double onAxis = conicPointAngle(frame, 2.0, 1.0, Point3(2.0, -0.0, 0.0));
    EXPECT_EQ(onAxis, 0.0);
    EXPECT_FALSE(std::signbit(onAxis));
    EXPECT_DOUBLE_EQ(conicPointAngle(frame, 2.0, 1.0, Point3(-2.0, -1e-300, 0.0)), pi);
}

TEST(ConicPointAngle, RefusesDifferencesAndCoordinatesThatAreNotFinite) {
    const AxisPlacement3 frame(Point3(-1e308, 0.0, 0.0), Direction3(0.0, 0.0, 1.0), Direction3(1.0, 0.0, 0.0));
    const AxisPlacement3 unitFrame(Point3(0.0, 0.0, 0.0), Direction3(0.0, 0.0, 1.0), Direction3(1.0, 0.0, 0.0));
    struct Case {
        const char* name;
        const AxisPlacement3* frame;
        double a;
        double b;
        Point3 p;
    };
    const Case cases[] = {
        {"difference overflows", &frame, 1.0, 1.0, Point3(1e308, 0.0, 0.0)},
        {"zero semi-axis over zero", &unitFrame, 0.0, 1.0, Point3(0.0, 1.0, 0.0)},
        {"tiny semi-axis overflows", &unitFrame, 1e-310, 1.0, Point3(1e10, 1.0, 0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)conicPointAngle(*c.frame, c.a, c.b, c.p);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
        }
    }
}

}  // namespace
}  // namespace morvi::topology::testing
