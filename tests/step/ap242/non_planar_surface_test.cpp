// Whether a surface table holds anything but planes.

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "step/ap242/non_planar_surface.h"

namespace morvi::application {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using geometry::SurfaceId;

AxisPlacement3 worldFrame() {
    return AxisPlacement3(Point3{0, 0, 0}, Direction3(0, 0, 1), Direction3(1, 0, 0));
}

geometry::AnalyticSurface planeAt(double z, std::uint64_t value) {
    return geometry::PlanarSurface(SurfaceId(1, value), Point3{0, 0, z}, Direction3(0, 0, 1), Direction3(1, 0, 0));
}

TEST(NonPlanarSurface, OnlyPlanesOrNothingAreAllPlanar) {
    EXPECT_FALSE(hasNonPlanarSurface({}));
    const std::vector<geometry::AnalyticSurface> planes{planeAt(0, 1), planeAt(5, 2)};
    EXPECT_FALSE(hasNonPlanarSurface(planes));
}

TEST(NonPlanarSurface, AnyCurvedKindAnywhereCounts) {
    const geometry::SurfaceParameterDomain domain{{0, 2 * std::numbers::pi}, {-1, 1}};
    const geometry::AnalyticSurface cylinder = geometry::CylindricalSurface(SurfaceId(1, 3), worldFrame(), 2, domain);
    const geometry::AnalyticSurface sphere = geometry::SphericalSurface(SurfaceId(1, 4), worldFrame(), 2, domain);
    for (const auto& curved : {cylinder, sphere}) {
        const std::vector<geometry::AnalyticSurface> first{curved, planeAt(0, 1)};
        const std::vector<geometry::AnalyticSurface> last{planeAt(0, 1), planeAt(5, 2), curved};
        EXPECT_TRUE(hasNonPlanarSurface(first));
        EXPECT_TRUE(hasNonPlanarSurface(last));
    }
}

}  // namespace
}  // namespace morvi::application
