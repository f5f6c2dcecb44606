#include "topology/classification/patch_projection.h"

#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::topology {

namespace {

geometry::PatchInterval intervalSum(const geometry::PatchInterval& a, const geometry::PatchInterval& b) {
    return {nextBelow(a.lo + b.lo), nextAbove(a.hi + b.hi)};
}

geometry::PatchInterval scaled(const geometry::PatchInterval& a, double s) { return intervalProduct(a, {s, s}); }

double coordinate(const geometry::Point3& p, int axis) { return axis == 0 ? p.x() : (axis == 1 ? p.y() : p.z()); }

}  // namespace

PatchProjection enclosePatchProjection(const ProjectionFrame& frame, const geometry::AnalyticSurface& surface,
                                       const geometry::ParameterDomain& uRange,
                                       const geometry::ParameterDomain& vRange) {
    const geometry::BoundingBox3 box = geometry::surfaceBounds(
        surface, geometry::PatchRectangle{{uRange.lower, uRange.upper}, {vRange.lower, vRange.upper}});
    const geometry::Point3& low = box.minimum();
    const geometry::Point3& high = box.maximum();
    const double direction[3] = {frame.direction.x(), frame.direction.y(), frame.direction.z()};
    geometry::PatchInterval result{0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const double offset = frame.placement.at(i, 3) - coordinate(frame.origin, i);
        geometry::PatchInterval placed{nextBelow(offset), nextAbove(offset)};
        for (int j = 0; j < 3; ++j) {
            const geometry::PatchInterval range{coordinate(low, j), coordinate(high, j)};
            placed = intervalSum(placed, scaled(range, frame.placement.at(i, j)));
        }
        result = intervalSum(result, scaled(placed, direction[i]));
    }
    return {&surface, uRange, vRange, result.lo, result.hi};
}

const std::vector<double>* profileKnots(const geometry::ParametricCurve& profile) {
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&profile.value()))
        return &spline->knotValues();
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&profile.value()))
        return &rational->numerator().knotValues();
    return nullptr;
}

}  // namespace morvi::topology
