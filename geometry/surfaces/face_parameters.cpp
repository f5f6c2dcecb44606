#include "geometry/surfaces/face_parameters.h"

#include <type_traits>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/surfaces/unrolled_angle.h"

namespace morvi::geometry {

FaceParameterCoordinates faceParameterCoordinates(const std::vector<geometry::Point3>& points,
                                                  const geometry::AnalyticSurface& surface) {
    FaceParameterCoordinates result;
    result.parameters.reserve(points.size());
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                const geometry::AxisPlacement3& frame = s.placement();
                for (const geometry::Point3& p : points) {
                    const geometry::Vector3 d = p - frame.origin();
                    result.parameters.push_back({dot(d, frame.xDirection()), dot(d, frame.yDirection())});
                }
            } else if constexpr (std::is_same_v<S, geometry::BSplineSurface> ||
                                 std::is_same_v<S, geometry::RationalBSplineSurface>) {
                for (const geometry::Point3& p : points) {
                    const geometry::SurfaceProjection projection = s.project(p);
                    result.parameters.push_back({projection.u, projection.v});
                }
            } else {
                geometry::UnrolledAngle angle(s.domain().u);
                geometry::UnrolledAngle tube(s.domain().v);
                if constexpr (std::is_same_v<S, geometry::CylindricalSurface>) {
                    result.scaleU = s.radius();
                } else if constexpr (std::is_same_v<S, geometry::ConicalSurface>) {
                    result.scaleU = s.referenceRadius();
                } else if constexpr (std::is_same_v<S, geometry::SphericalSurface>) {
                    result.scaleU = s.radius();
                    result.scaleV = s.radius();
                } else if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                    result.scaleU = s.majorRadius();
                    result.scaleV = s.minorRadius();
                }
                for (const geometry::Point3& p : points) {
                    const double u = angle.next(geometry::angleAboutSurfaceAxis(s.placement(), p));
                    double v = 0.0;
                    if constexpr (std::is_same_v<S, geometry::CylindricalSurface>) {
                        v = geometry::heightAlongSurfaceAxis(s.placement(), p);
                    } else if constexpr (std::is_same_v<S, geometry::ConicalSurface>) {
                        v = s.axialParameterOf(p);
                    } else if constexpr (std::is_same_v<S, geometry::SphericalSurface>) {
                        v = s.latitudeOf(p);
                    } else if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                        v = tube.next(s.tubeAngleOf(p));
                    } else {
                        v = s.profileParameterOf(p);
                    }
                    result.parameters.push_back({u, v});
                }
            }
        },
        surface.value());
    return result;
}

}  // namespace morvi::geometry
