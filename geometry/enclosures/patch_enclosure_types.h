#pragma once

// The value types of surface and profile enclosures over parameter rectangles.

#include "geometry/interval/patch_interval.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// A closed parameter rectangle of one surface: the u range, then the v range.
struct PatchRectangle {
    PatchInterval u;
    PatchInterval v;
};

// Whether the parameter range lies in the closed domain.
inline bool insideDomain(const ParameterDomain& domain, const PatchInterval& range) {
    return domain.lower <= range.lo && range.hi <= domain.upper;
}

// Nine intervals holding, for every (u, v) of a rectangle, the surface point
// and its two first partial derivatives, coordinate by coordinate.
struct SurfaceEnclosure {
    PatchInterval point[3];
    PatchInterval derivativeU[3];
    PatchInterval derivativeV[3];
};

// A profile p-curve of a surface of revolution over a parameter interval:
// distance from the axis, height along it, and their parameter derivatives.
struct ProfileEnclosure {
    PatchInterval radius;
    PatchInterval height;
    PatchInterval dradius;
    PatchInterval dheight;
};

}  // namespace morvi::geometry
