#include "topology/boolean/freeform/freeform_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/trims/native_face_trims.h"

namespace morvi::topology::freeform_detail {

double exactLerp(double a, double b, double t) noexcept { return std::lerp(a, b, t); }

double safeMidpoint(double lo, double hi) noexcept {
    constexpr double halfMaximum = std::numeric_limits<double>::max() / 2;
    if (lo > halfMaximum || lo < -halfMaximum || hi > halfMaximum || hi < -halfMaximum) return lo / 2 + hi / 2;
    return (lo + hi) / 2;
}

std::optional<geometry::SurfaceParameterDomain> trimBox(const NativeFaceTrims& trims) {
    std::optional<geometry::SurfaceParameterDomain> box;
    for (const geometry::NativeTrimLoop& loop : trims.loops) {
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
            const geometry::SurfaceParameterDomain bounds =
                geometry::parameterBounds(occurrence.curve, {occurrence.lower, occurrence.upper});
            if (!box) {
                box = bounds;
                continue;
            }
            box->u.lower = std::min(box->u.lower, bounds.u.lower);
            box->u.upper = std::max(box->u.upper, bounds.u.upper);
            box->v.lower = std::min(box->v.lower, bounds.v.lower);
            box->v.upper = std::max(box->v.upper, bounds.v.upper);
        }
    }
    return box;
}

std::pair<double, double> trimURange(const FaceData& face) {
    std::pair<double, double> range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    if (const std::optional<geometry::SurfaceParameterDomain> box = trimBox(face.trims)) {
        range = {box->u.lower, box->u.upper};
    }
    return range;
}

geometry::TrimLimits freeformTrimLimits() noexcept { return geometry::TrimLimits{200000, 4096, 20000, 80}; }

double axisDistanceAt(const geometry::AxisPlacement3& surfaceAxis, double x, const geometry::Point3& linePoint,
                      const geometry::Vector3& lineDirection) {
    const geometry::Point3 p = surfaceAxis.origin() + surfaceAxis.axis().vector() * x;
    const geometry::Vector3 d = p - linePoint;
    return (d - lineDirection * dot(lineDirection, d)).length();
}

double grevilleAbscissa(std::uint32_t degree, const std::vector<double>& knots, std::size_t index) {
    double sum = 0.0;
    for (std::uint32_t k = 1; k <= degree; ++k) sum += knots.at(index + k);
    return sum / static_cast<double>(degree);
}

}  // namespace morvi::topology::freeform_detail
