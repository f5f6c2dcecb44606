#include "tests/topology/blends/blend_fixtures.h"

#include <cmath>
#include <numbers>

#include "geometry/pcurves/parametric_curve.h"

namespace morvi::topology::testing {

namespace {

using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;

geometry::SurfaceId surfaceId(std::uint64_t value) { return geometry::SurfaceId(7, value); }

geometry::ControlNet wavyNet() {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) {
            const double z = 0.8 * std::sin(1.3 * i + 0.4) * std::cos(0.9 * j - 0.3);
            row.emplace_back(10.0 * i / 3.0, 10.0 * j / 3.0 + 0.5 * i, z);
        }
        net.push_back(std::move(row));
    }
    return net;
}

}  // namespace

geometry::AxisPlacement3 worldFrame(const Point3& origin) {
    return geometry::AxisPlacement3(origin, geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
}

geometry::AnalyticSurface planeThrough(const Point3& origin, const Vector3& normal) {
    const geometry::Direction3 n(normal);
    const geometry::Direction3 reference = std::abs(n.x()) < 0.9 ? geometry::Direction3(1, 0, 0)
                                                                 : geometry::Direction3(0, 1, 0);
    return geometry::PlanarSurface(surfaceId(1), origin, n, reference);
}

geometry::AnalyticSurface cylinderOf(double radius, double uStart) {
    return geometry::CylindricalSurface(surfaceId(2), worldFrame(), radius, {{uStart, uStart + 2 * pi}, {-20, 20}});
}

geometry::AnalyticSurface coneOf(double referenceRadius, double semiAngle) {
    return geometry::ConicalSurface(surfaceId(3), worldFrame(), referenceRadius, semiAngle, {{0, 2 * pi}, {-2, 6}});
}

geometry::AnalyticSurface sphereOf(double radius, const Point3& centre, double uStart) {
    return geometry::SphericalSurface(surfaceId(4), worldFrame(centre), radius,
                                      {{uStart, uStart + 2 * pi}, {-pi / 2, pi / 2}});
}

geometry::AnalyticSurface torusOf(double majorRadius, double minorRadius) {
    return geometry::ToroidalSurface(surfaceId(5), worldFrame(), majorRadius, minorRadius, {{0, 2 * pi}, {0, 2 * pi}});
}

geometry::AnalyticSurface wavySplinePatch() {
    return geometry::BSplineSurface(surfaceId(6), 3, 3, wavyNet(), {0, 1}, {4, 4}, {0, 1}, {4, 4}, false, false, false,
                                    false);
}

geometry::AnalyticSurface wavyRationalPatch() {
    std::vector<std::vector<double>> weights(4, std::vector<double>(4, 1.0));
    weights[1][2] = 1.6;
    weights[2][1] = 0.7;
    return geometry::RationalBSplineSurface(surfaceId(8), 3, 3, wavyNet(), {0, 1}, {4, 4}, {0, 1}, {4, 4}, weights,
                                            false, false, false, false);
}

geometry::AnalyticSurface bulgeOfRevolution() {
    // (radius, height): a cubic from (3, -4) out to about 5 and back to (3, 4).
    geometry::ParameterBSplineCurve profile(3, {{3, -4}, {6, -1.5}, {6, 1.5}, {3, 4}}, {0, 1}, {4, 4}, false, false);
    return geometry::RevolutionSurface(surfaceId(9), worldFrame(), geometry::ParametricCurve(std::move(profile)),
                                       {{0, 2 * pi}, {0, 1}});
}

std::vector<NamedSurface> surfacesOfEveryKind() {
    std::vector<NamedSurface> surfaces;
    surfaces.push_back({"plane", planeThrough({0, 0, 1}, {0.2, 0.1, 1})});
    surfaces.push_back({"cylinder", cylinderOf(4)});
    surfaces.push_back({"cone", coneOf(3, 0.4)});
    surfaces.push_back({"sphere", sphereOf(5)});
    surfaces.push_back({"torus", torusOf(6, 2)});
    surfaces.push_back({"bspline", wavySplinePatch()});
    surfaces.push_back({"rational", wavyRationalPatch()});
    surfaces.push_back({"revolution", bulgeOfRevolution()});
    return surfaces;
}

geometry::AnalyticCurve circleOf(const geometry::AxisPlacement3& placement, double radius, double lower,
                                 double upper) {
    return geometry::CircularCurve(geometry::CurveId(7, 100), placement, radius, {lower, upper});
}

geometry::AnalyticCurve lineThrough(const Point3& origin, const Vector3& direction, double lower, double upper) {
    return geometry::StraightLineCurve(geometry::CurveId(7, 101), origin, geometry::Direction3(direction),
                                       {lower, upper});
}

}  // namespace morvi::topology::testing
