#include "viewport/scene_primitive.h"

#include <cmath>

namespace morvi::viewport {
namespace {

Vec3 orthogonalPart(const Vec3& v, const Vec3& unitAxis) noexcept {
    return normalized(v - unitAxis * dot(v, unitAxis));
}

}  // namespace

const char* primitiveShapeName(PrimitiveShape shape) noexcept {
    switch (shape) {
        case 0: return "sphere";
        case 1: return "box";
        case 2: return "pyramid";
        default: return "unknown";
    }
}

RenderPrimitive makeRenderPrimitive(const ScenePrimitive& primitive) noexcept {
    RenderPrimitive record;
    record.kind = primitive.shape == 1 ? 2 : primitive.shape == 2 ? 3 : 0;
    record.start = primitive.centre;
    record.end = primitive.centre;
    record.startRadius = primitive.radius;
    record.endRadius = primitive.radius;
    record.material = primitive.material;
    record.orientation = normalized(primitive.orientation);
    record.up = normalized(primitive.up);
    return record;
}

PrimitiveAxes primitiveFrame(const RenderPrimitive& primitive) noexcept {
    PrimitiveAxes axes;
    axes.x = normalized(primitive.orientation);
    if (!isUsableDirection(axes.x)) axes.x = {1.0, 0.0, 0.0};
    axes.z = orthogonalPart(primitive.up, axes.x);
    if (!isUsableDirection(axes.z)) {
        const Vec3 auxiliary = std::abs(axes.x.z) < 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{0.0, 1.0, 0.0};
        axes.z = orthogonalPart(auxiliary, axes.x);
    }
    axes.y = normalized(cross(axes.z, axes.x));
    return axes;
}

}  // namespace morvi::viewport
