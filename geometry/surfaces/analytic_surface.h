#pragma once

#include <cstdint>
#include <variant>

#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/revolution_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_kind.h"
#include "geometry/surfaces/toroidal_surface.h"

namespace morvi::geometry {

using AnalyticSurfaceVariant = std::variant<PlanarSurface, CylindricalSurface, ConicalSurface, SphericalSurface,
                                            ToroidalSurface, BSplineSurface, RationalBSplineSurface, RevolutionSurface>;

// The closed family of surfaces a face can lie on; code visits `value()`.
class AnalyticSurface {
public:
    template <class Kind>
    requires std::is_constructible_v<AnalyticSurfaceVariant, Kind&&> AnalyticSurface(Kind&& surface)
        : value_(std::forward<Kind>(surface)) {}  // NOLINT: every kind is a surface

    // Out of line, so that the variant's copies, moves and destruction are
    // generated once rather than in every source that holds or copies one.
    AnalyticSurface(const AnalyticSurface& other);
    AnalyticSurface(AnalyticSurface&& other) noexcept;
    AnalyticSurface& operator=(const AnalyticSurface& other);
    AnalyticSurface& operator=(AnalyticSurface&& other) noexcept;
    ~AnalyticSurface();

    [[nodiscard]] const AnalyticSurfaceVariant& value() const noexcept { return value_; }

    [[nodiscard]] SurfaceId id() const;
    [[nodiscard]] SurfaceKind kind() const;
    // A copy under another identity; spline kinds share their derivative nets
    // with this surface.
    [[nodiscard]] AnalyticSurface withId(SurfaceId id) const;

private:
    AnalyticSurfaceVariant value_;
};

// Whether the surface is one of the two spline kinds.
[[nodiscard]] bool isSplineSurface(const AnalyticSurface& surface);

}  // namespace morvi::geometry
