#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {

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
