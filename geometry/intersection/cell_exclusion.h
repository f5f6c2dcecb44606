#pragma once

// Cheap tests that prove two surface patches apart, or narrow a planar patch,
// before the graph operator is spent on a cell. Each is conservative: a cell
// holding a common point is never dropped.

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;
class Point3;

// Narrows the plane's u and v intervals to the shadow of the other patch plus
// an eighth of their widths; false when the shadow misses them. A first
// surface that is not a plane is left alone (true).
bool contractPlaneRectangle(const AnalyticSurface& plane, const AnalyticSurface& other,
                            const PatchRectangle& otherRectangle, PatchInterval& planeU, PatchInterval& planeV);

// N · (S(u, v) − origin) over the rectangle.
PatchInterval patchHeightRange(const AnalyticSurface& surface, const PatchRectangle& rectangle, const Point3& origin,
                               const PatchInterval (&direction)[3]);

// True when a separating direction (or, with deep patch separation on, a
// recursive bisection down to `depth`) proves the patches apart. Never throws.
bool patchesSeparated(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                      const AnalyticSurface& surface2, const PatchRectangle& rectangle2, int depth);

// Closed-form test of a cylinder against a plane or a second cylinder.
struct CylinderForm {
    bool applicable = false;
    bool secondIsCylinder = false;
    PatchInterval a0, a1, d0, d1, x0, x1, y0, y1, s, r;

    // False when the cylinder's rectangle cannot meet the second surface.
    bool mayMeet(const PatchRectangle& cylinderRectangle) const;
};

CylinderForm cylinderForm(const AnalyticSurface& surface1, const AnalyticSurface& surface2);

// Closed-form test of a cone against a cylinder with (nearly) the same axis
// direction; applicable from kRevisionConeCylinderExclusion on.
struct ConeCylinderForm {
    bool applicable = false;
    double referenceRadius = 0.0;
    double sinSemiAngle = 0.0;
    double px = 0.0;
    double py = 0.0;
    double q = 0.0;
    double cylinderRadiusSquared = 0.0;
    double misalignment = 0.0;
    double scale = 0.0;

    bool mayMeet(const PatchRectangle& coneRectangle) const;
};

ConeCylinderForm coneCylinderForm(const AnalyticSurface& surface1, const AnalyticSurface& surface2);

}  // namespace morvi::geometry
