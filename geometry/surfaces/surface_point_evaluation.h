#pragma once

// Point evaluation of any surface kind at a parameter point, as the path
// steps need it: without the normal, and with the periodic evaluators so an
// angle slightly past a seam still evaluates.

#include <optional>

#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

class AnalyticSurface;

Point3 surfacePointAt(const AnalyticSurface& surface, double u, double v);

// Point and first partials; cylinders, cones and spheres first widen their
// axial (latitude) domain to hold v.
SurfaceDerivatives surfaceDerivativesAt(const AnalyticSurface& surface, double u, double v);

// The surface's parameter domain; none for a plane.
std::optional<SurfaceParameterDomain> surfaceDomainOf(const AnalyticSurface& surface);

}  // namespace morvi::geometry
