#pragma once

// Closed-form enclosures of the elementary surface kinds over a parameter
// rectangle, with both first partial derivatives.

#include "geometry/enclosures/patch_enclosure_types.h"

namespace morvi::geometry {

class PlanarSurface;
class CylindricalSurface;
class ConicalSurface;
class SphericalSurface;
class ToroidalSurface;
struct SurfaceParameterDomain;

SurfaceEnclosure planeEnclosure(const PlanarSurface& plane, const PatchRectangle& rectangle);
SurfaceEnclosure cylinderEnclosure(const CylindricalSurface& cylinder, const PatchRectangle& rectangle);
SurfaceEnclosure coneEnclosure(const ConicalSurface& cone, const PatchRectangle& rectangle);
SurfaceEnclosure sphereEnclosure(const SphericalSurface& sphere, const PatchRectangle& rectangle);
SurfaceEnclosure torusEnclosure(const ToroidalSurface& torus, const PatchRectangle& rectangle);

// The rectangle must lie in the domain, except that a full-turn angular
// domain takes any u range from kRevisionFullTurnAnyAngle on; std::invalid_argument
// "Intersection rectangle is outside surface domain" otherwise.
void requireRectangleInAngularDomain(const SurfaceParameterDomain& domain, const PatchRectangle& rectangle);

}  // namespace morvi::geometry
