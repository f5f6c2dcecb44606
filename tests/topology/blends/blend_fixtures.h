#pragma once

// Fixtures only, no tests: small faces and curves for the blend numerics,
// shared by the blend tests and bench_blends. One surface of every kind, a
// wavy spline patch (plain and rational) and a profile of revolution, all
// near the origin, and the circles and lines put on them.

#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology::testing {

geometry::AxisPlacement3 worldFrame(const geometry::Point3& origin = {0, 0, 0});

geometry::AnalyticSurface planeThrough(const geometry::Point3& origin, const geometry::Vector3& normal);
// Axis z through the origin; the angles run from uStart over one turn.
geometry::AnalyticSurface cylinderOf(double radius, double uStart = 0);
geometry::AnalyticSurface coneOf(double referenceRadius, double semiAngle);
geometry::AnalyticSurface sphereOf(double radius, const geometry::Point3& centre = {0, 0, 0}, double uStart = 0);
geometry::AnalyticSurface torusOf(double majorRadius, double minorRadius);
// Bicubic over [0, 1] x [0, 1], spanning about 10 x 10 in x and y with a
// gentle wave in z.
geometry::AnalyticSurface wavySplinePatch();
// The same net with weights that differ from 1.
geometry::AnalyticSurface wavyRationalPatch();
// A bulging profile of radius 3 to 5 revolved about z.
geometry::AnalyticSurface bulgeOfRevolution();

// One of each kind, named, for tables.
struct NamedSurface {
    const char* name;
    geometry::AnalyticSurface surface;
};
std::vector<NamedSurface> surfacesOfEveryKind();

geometry::AnalyticCurve circleOf(const geometry::AxisPlacement3& placement, double radius, double lower,
                                 double upper);
geometry::AnalyticCurve lineThrough(const geometry::Point3& origin, const geometry::Vector3& direction, double lower,
                                    double upper);

}  // namespace morvi::topology::testing
