#include "topology/features/revolve/revolve_frame.h"

#include <cmath>

namespace morvi::topology {

namespace {

geometry::Vector3 sketchVector(const geometry::Transform3& toModel, double u, double v) {
    return toModel.applyToVector(geometry::Vector3(u, v, 0.0));
}

}  // namespace

RevolveModelFrame::RevolveModelFrame(const geometry::AxisPlacement3& sketchFrame, const RevolveSketchAxis& axis,
                                     double side, bool reverse)
    : sketchFrame_(sketchFrame),
      toModel_(sketchFrame.toTransform()),
      sketchAxis_(axis),
      side_(side),
      sense_(reverse ? -1.0 : 1.0),
      origin_(toModel_.applyToPoint(geometry::Point3(axis.origin.u, axis.origin.v, 0.0))),
      axis_(sketchVector(toModel_, axis.direction.u, axis.direction.v)),
      radial_(sketchVector(toModel_, side * axis.direction.v, -side * axis.direction.u)),
      turning_(axis_ * sense_) {}

geometry::Point3 RevolveModelFrame::sketchPoint(const geometry::ParameterPoint2& p) const {
    return toModel_.applyToPoint(geometry::Point3(p.u, p.v, 0.0));
}

geometry::Point3 RevolveModelFrame::rotateSketchPoint(const geometry::ParameterPoint2& p, double theta) const {
    const geometry::Vector3 q = sketchPoint(p) - origin_;
    const geometry::Vector3 along = axis_ * geometry::dot(q, axis_);
    const geometry::Vector3 across = q - along;
    return origin_ + along + across * std::cos(theta) + geometry::cross(axis_, across) * std::sin(theta);
}

geometry::Point3 RevolveModelFrame::axisFoot(const geometry::ParameterPoint2& p) const {
    return origin_ + axis_ * geometry::dot(sketchPoint(p) - origin_, axis_);
}

geometry::Vector3 RevolveModelFrame::rotateAboutAxis(const geometry::Vector3& v, double theta) const {
    const double c = std::cos(theta);
    return v * c + geometry::cross(axis_, v) * std::sin(theta) + axis_ * (geometry::dot(axis_, v) * (1.0 - c));
}

double RevolveModelFrame::radius(const geometry::ParameterPoint2& p) const noexcept {
    return side_ * sketchAxis_.signedDistance(p);
}

double RevolveModelFrame::signedHeight(const geometry::ParameterPoint2& p) const noexcept {
    return sense_ * sketchAxis_.height(p);
}

}  // namespace morvi::topology
