#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {

static_assert(std::is_nothrow_move_constructible_v<AnalyticSurfaceVariant>,
              "AnalyticSurface moves are declared noexcept");
static_assert(std::is_nothrow_move_assignable_v<AnalyticSurfaceVariant>, "AnalyticSurface moves are declared noexcept");

AnalyticSurface::AnalyticSurface(const AnalyticSurface& other) = default;
AnalyticSurface::AnalyticSurface(AnalyticSurface&& other) noexcept = default;
AnalyticSurface& AnalyticSurface::operator=(const AnalyticSurface& other) = default;
AnalyticSurface& AnalyticSurface::operator=(AnalyticSurface&& other) noexcept = default;
AnalyticSurface::~AnalyticSurface() = default;

SurfaceId AnalyticSurface::id() const {
    return std::visit([](const auto& surface) { return surface.id(); }, value_);
}

SurfaceKind AnalyticSurface::kind() const {
    if (value_.valueless_by_exception()) (void)std::get<0>(value_);  // reports bad variant access
    return static_cast<SurfaceKind>(value_.index());
}

AnalyticSurface AnalyticSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    return std::visit([id](const auto& surface) { return AnalyticSurface(surface.withId(id)); }, value_);
}

bool isSplineSurface(const AnalyticSurface& surface) {
    return surface.kind() == SurfaceKind::bspline || surface.kind() == SurfaceKind::rationalBSpline;
}

}  // namespace morvi::geometry
