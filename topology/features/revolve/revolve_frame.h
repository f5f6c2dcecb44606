#pragma once

// The model-space frame of one revolve: the 3-D axis through O along D, the
// radial direction R from the axis into the profile's half-plane, and the
// turning of sketch points and model vectors about the axis.

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/transform3.h"
#include "topology/features/revolve/revolve_piece.h"

namespace morvi::topology {

class RevolveModelFrame {
public:
    // `side` is the profile's side of the axis (+1 or -1), `reverse` turns the
    // feature in the negative sense about the axis.
    RevolveModelFrame(const geometry::AxisPlacement3& sketchFrame, const RevolveSketchAxis& axis, double side,
                      bool reverse);

    [[nodiscard]] const geometry::Point3& axisOrigin() const noexcept { return origin_; }        // O
    [[nodiscard]] const geometry::Vector3& axisDirection() const noexcept { return axis_; }      // D
    [[nodiscard]] const geometry::Vector3& radialDirection() const noexcept { return radial_; }  // R
    // A: D signed by the sense.
    [[nodiscard]] const geometry::Direction3& turningAxis() const noexcept { return turning_; }
    [[nodiscard]] double sense() const noexcept { return sense_; }  // c
    [[nodiscard]] double side() const noexcept { return side_; }    // s
    [[nodiscard]] const geometry::AxisPlacement3& sketchFrame() const noexcept { return sketchFrame_; }

    // The sketch point in model space.
    [[nodiscard]] geometry::Point3 sketchPoint(const geometry::ParameterPoint2& p) const;
    // Rot(p, theta): the sketch point turned by theta about the line (O, D).
    [[nodiscard]] geometry::Point3 rotateSketchPoint(const geometry::ParameterPoint2& p, double theta) const;
    // Foot(p): the point of the axis nearest to the sketch point.
    [[nodiscard]] geometry::Point3 axisFoot(const geometry::ParameterPoint2& p) const;
    // RotVec(v, theta): a model vector turned by theta about D.
    [[nodiscard]] geometry::Vector3 rotateAboutAxis(const geometry::Vector3& v, double theta) const;

    // r(p) = s (p - o).n and the signed height z(p) = c (p - o).d.
    [[nodiscard]] double radius(const geometry::ParameterPoint2& p) const noexcept;
    [[nodiscard]] double signedHeight(const geometry::ParameterPoint2& p) const noexcept;
    [[nodiscard]] const RevolveSketchAxis& sketchAxis() const noexcept { return sketchAxis_; }

private:
    geometry::AxisPlacement3 sketchFrame_;
    geometry::Transform3 toModel_;
    RevolveSketchAxis sketchAxis_;
    double side_;
    double sense_;
    geometry::Point3 origin_;
    geometry::Vector3 axis_;
    geometry::Vector3 radial_;
    geometry::Direction3 turning_;
};

}  // namespace morvi::topology
