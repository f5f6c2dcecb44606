#include "document/regeneration/revolve_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "document/features/extrusion_parameters.h"
#include "document/refresh/world_points.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_plane_coordinates.h"
#include "document/state/document_state.h"
#include "document/state/reference_frame.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

namespace {

constexpr std::uint64_t kRevolveAxisNamespace = 0xA715000000000001ULL;
constexpr std::uint8_t kSketchLineAxis = 3;
constexpr std::uint8_t kReferenceAxis = 4;
constexpr std::uint8_t kFaceAxis = 5;

[[noreturn]] void refuseAxis(const char* text) { throw std::invalid_argument(text); }

double finiteOrThrow(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("Geometry coordinates must be finite");
    return value;
}

// Millimetres in one unit of the document's display length unit.
double lengthUnitFactor(const DocumentState& state) {
    const std::uint32_t unit = state.properties.displayLengthUnit;
    if (unit > 2) throw std::invalid_argument("Unknown length unit");
    return geometry::millimetresPerUnit(static_cast<geometry::LengthUnit>(unit));
}

SketchAxisLine faceAxisInSketch(const DocumentState& state, const SketchFeature& sketch, const FaceId& face) {
    const std::optional<FaceAxis> axis = faceAxis(state, face);
    if (!axis) refuseAxis("revolve_axis_missing: the face is not in the model or is not round");
    const geometry::Point3& o = axis->origin;
    const geometry::Direction3& d = axis->direction;
    const geometry::Point3 p0 = toSketchPlane(sketch, o);
    const geometry::Point3 p1 = toSketchPlane(sketch, geometry::Point3(o.x() + d.x(), o.y() + d.y(), o.z() + d.z()));
    const double linear = state.properties.tolerance.linear / lengthUnitFactor(state);
    const double angular = std::max(state.properties.tolerance.angular, 1e-9);
    if (std::fabs(p0.z()) > linear || std::fabs(p1.z() - p0.z()) > angular)
        refuseAxis("revolve_axis_off_plane: the axis must lie in the sketch plane");
    return {{p0.x(), p0.y()}, {p1.x() - p0.x(), p1.y() - p0.y()}};
}

}  // namespace

SketchEntityId revolveAxisLineId() noexcept { return SketchEntityId(kRevolveAxisNamespace, 1); }

std::optional<SketchAxisLine> projectAxisToSketch(const DocumentState& state, const SketchFeature& sketch,
                                                  const EntityId& axis) {
    const std::optional<ReferenceFrame> frame = referenceFrame(state, axis);
    if (!frame) return std::nullopt;
    const geometry::AxisPlacement3& plane = sketch.frame;
    const geometry::Vector3 n = plane.axis().vector();
    const geometry::Vector3 x = plane.xDirection().vector();
    const geometry::Vector3 y = geometry::cross(n, x);
    const geometry::Vector3 d = frame->direction.vector();
    const geometry::Vector3 offset = frame->origin - plane.origin();
    if (std::fabs(finiteOrThrow(geometry::dot(n, d))) > std::max(1e-9, state.properties.tolerance.angular))
        return std::nullopt;
    if (std::fabs(finiteOrThrow(geometry::dot(n, offset))) > state.properties.tolerance.linear) return std::nullopt;
    const double u = geometry::dot(x, d);
    const double v = geometry::dot(y, d);
    const double length = std::hypot(u, v);
    if (length == 0.0) return std::nullopt;
    return SketchAxisLine{geometry::ParameterPoint2(geometry::dot(x, offset), geometry::dot(y, offset)),
                          geometry::ParameterPoint2(u / length, v / length)};
}

const SketchFeature& resolveRevolveAxis(const DocumentState& state, const SketchFeature& sketch,
                                        ExtrusionParameters& parameters, SketchFeature& copy) {
    if (!parameters.revolve) return sketch;
    RevolvePayload& revolve = *parameters.revolve;
    SketchAxisLine line;
    if (revolve.axisKind == kReferenceAxis) {
        if (!referenceFrame(state, revolve.axisDatum)) refuseAxis("revolve_axis_missing: the axis is unavailable");
        const std::optional<SketchAxisLine> projected = projectAxisToSketch(state, sketch, revolve.axisDatum);
        if (!projected) refuseAxis("revolve_axis_off_plane: the axis must lie in the sketch plane");
        line = *projected;
    } else if (revolve.axisKind == kFaceAxis) {
        line = faceAxisInSketch(state, sketch, revolve.axisFace);
    } else {
        return sketch;
    }
    copy = sketch;
    const geometry::ParameterPoint2 end(line.point.u + line.direction.u, line.point.v + line.direction.v);
    copy.entities.push_back(SketchLineEntity{revolveAxisLineId(), line.point, end, true});
    revolve.axisKind = kSketchLineAxis;
    revolve.axisLine = revolveAxisLineId();
    revolve.axisDatum = EntityId();
    revolve.axisFace = FaceId();
    return copy;
}

}  // namespace morvi::document
