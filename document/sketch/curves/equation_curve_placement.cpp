#include "document/sketch/curves/equation_curve_placement.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/geometry_error.h"

namespace morvi::document {

namespace {

constexpr double kEquationSystemInPlaneTolerance = 1e-9;

double equationSystemDot(const geometry::Direction3& a, const geometry::Direction3& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

[[noreturn]] void refuseEquationCurveSystem(const char* reason) {
    throw std::invalid_argument(std::string("equation_curve_system: ") + reason);
}

}  // namespace

EquationCurvePlacement projectEquationCurveSystem(const geometry::AxisPlacement3& sketchFrame,
                                                  const geometry::AxisPlacement3& systemFrame) {
    const double dx = systemFrame.origin().x() - sketchFrame.origin().x();
    const double dy = systemFrame.origin().y() - sketchFrame.origin().y();
    const double dz = systemFrame.origin().z() - sketchFrame.origin().z();
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) geometry::detail::throwNonFiniteCoordinates();
    const geometry::Direction3& su = sketchFrame.xDirection();
    const geometry::Direction3& sv = sketchFrame.yDirection();
    EquationCurvePlacement placement;
    placement.origin = {dx * su.x() + dy * su.y() + dz * su.z(), dx * sv.x() + dy * sv.y() + dz * sv.z()};
    const geometry::Direction3* directions[3] = {&systemFrame.xDirection(), &systemFrame.yDirection(),
                                                 &systemFrame.axis()};
    for (std::size_t k = 0; k < 3; ++k) {
        if (std::fabs(equationSystemDot(*directions[k], sketchFrame.axis())) > kEquationSystemInPlaneTolerance)
            continue;
        placement.axes[k] = {equationSystemDot(*directions[k], su), equationSystemDot(*directions[k], sv)};
        placement.axisInPlane[k] = true;
    }
    return placement;
}

void checkEquationCurvePlacement(const SketchEquationCurve& curve, const EquationCurvePlacement* placement) {
    if (!curve.system) return;
    if (!placement) refuseEquationCurveSystem("the curve's coordinate system is not available");
    int inPlane = 0;
    for (const bool flag : placement->axisInPlane) inPlane += flag ? 1 : 0;
    if (inPlane != 2) refuseEquationCurveSystem("the coordinate system has no plane parallel to the sketch");
    for (const std::int8_t axis : curve.axes) {
        const int index = std::abs(static_cast<int>(axis));
        if (index < 1 || index > 3 || !placement->axisInPlane[static_cast<std::size_t>(index - 1)])
            refuseEquationCurveSystem("an equation's axis does not lie in the sketch's plane");
    }
}

std::optional<EquationCurvePlacement> equationCurvePlacement(const SketchFeature& sketch,
                                                             const SketchEquationCurve& curve,
                                                             const CoordinateFrameLookup& frames) {
    if (!curve.system) return std::nullopt;
    if (sketch.isSpatial()) refuseEquationCurveSystem("a curve in a 3D sketch uses the sketch's coordinate system");
    std::optional<geometry::AxisPlacement3> systemFrame;
    if (frames) {
        try {
            systemFrame = frames(*curve.system);
        } catch (const std::invalid_argument&) {}
    }
    if (!systemFrame) refuseEquationCurveSystem("the curve's coordinate system is not available");
    const EquationCurvePlacement placement = projectEquationCurveSystem(sketch.frame, *systemFrame);
    checkEquationCurvePlacement(curve, &placement);
    return placement;
}

}  // namespace morvi::document
