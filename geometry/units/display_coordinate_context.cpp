#include "geometry/units/display_coordinate_context.h"

namespace morvi::geometry {

DocumentDisplayCoordinateContext::DocumentDisplayCoordinateContext()
    : DocumentDisplayCoordinateContext(Transform3::identity(), 1000.0) {}

DocumentDisplayCoordinateContext::DocumentDisplayCoordinateContext(const Transform3& orientation, double scale)
    : orientation_(orientation), scale_(scale) {
    if (orientation.at(0, 3) != 0.0 || orientation.at(1, 3) != 0.0 || orientation.at(2, 3) != 0.0)
        detail::throwInvalidArgument("Display orientation cannot translate document space");
    // A scale that cannot give a finite positive reciprocal would map every
    // point to garbage; refuse it here rather than on first use.
    if (!isFinite(scale) || !(scale > 0.0) || !isFinite(1.0 / scale))
        detail::throwInvalidArgument("Display scale must be finite and positive");
}

Point3 DocumentDisplayCoordinateContext::toDisplay(const Point3& documentPoint) const {
    const double reciprocal = checkedValue(1.0 / scale_);
    const Point3 scaled(documentPoint.x() * reciprocal, documentPoint.y() * reciprocal, documentPoint.z() * reciprocal);
    return orientation_.applyToPoint(scaled);
}

}  // namespace morvi::geometry
