#include "viewport/scene_ray_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "viewport/camera_projection.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

struct StandInHit {
    double distance = std::numeric_limits<double>::infinity();
    const RenderTriangle* triangle = nullptr;
};

void intersectStandInTriangle(const SceneRay& ray, const RenderTriangle& triangle, StandInHit& hit) {
    const Vec3 e1 = triangle.positions[1] - triangle.positions[0];
    const Vec3 e2 = triangle.positions[2] - triangle.positions[0];
    const Vec3 p = cross(ray.direction, e2);
    const double det = dot(e1, p);
    if (!(std::abs(det) > 1e-300)) {
        return;
    }
    const double inverse = 1.0 / det;
    const Vec3 s = ray.origin - triangle.positions[0];
    const double u = dot(s, p) * inverse;
    if (u < 0.0 || u > 1.0) {
        return;
    }
    const Vec3 q = cross(s, e1);
    const double v = dot(ray.direction, q) * inverse;
    if (v < 0.0 || u + v > 1.0) {
        return;
    }
    const double t = dot(e2, q) * inverse;
    if (t > 0.0 && t < hit.distance) {
        hit = {t, &triangle};
    }
}

bool standInRayEntersNode(const SceneRay& ray, const display::DisplayBvhNode& node, double limit) {
    double near = 0.0;
    double far = limit;
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double inverse = 1.0 / direction[axis];
        double t0 = (node.minimum[axis] - origin[axis]) * inverse;
        double t1 = (node.maximum[axis] - origin[axis]) * inverse;
        if (std::isnan(t0) || std::isnan(t1)) {
            continue;
        }
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        near = std::max(near, t0);
        far = std::min(far, t1 * (1 + 1e-12) + 1e-12);
    }
    return near <= far;
}

StandInHit nearestDocumentTriangle(const RenderScene& scene, const SceneRay& ray) {
    StandInHit hit;
    if (!scene.documentMeshes) {
        return hit;
    }
    const auto& meshes = *scene.documentMeshes;
    const display::DisplayTriangleBvh* tree = scene.documentBvh.get();
    if (tree == nullptr || !scene.triangleRefs || tree->primitiveOrder.size() != scene.triangleRefs->size()) {
        for (const RenderDocumentMesh& mesh : meshes) {
            for (const RenderTriangle& triangle : mesh.triangles) {
                intersectStandInTriangle(ray, triangle, hit);
            }
        }
        return hit;
    }
    const auto& refs = *scene.triangleRefs;
    std::uint32_t stack[64];
    int top = 0;
    if (!tree->nodes.empty()) {
        stack[top++] = 0;
    }
    while (top > 0) {
        const std::uint32_t index = stack[--top];
        const display::DisplayBvhNode& node = tree->nodes[index];
        if (!standInRayEntersNode(ray, node, hit.distance)) {
            continue;
        }
        if (!node.isLeaf()) {
            stack[top++] = node.rightChild;
            stack[top++] = index + 1;
            continue;
        }
        for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
            const auto& [mesh, triangle] = refs[tree->primitiveOrder[node.firstPrimitive + k]];
            if (mesh < meshes.size() && triangle < meshes[mesh].triangles.size()) {
                intersectStandInTriangle(ray, meshes[mesh].triangles[triangle], hit);
            }
        }
    }
    return hit;
}

}  // namespace

Vec3 traceScenePixel(const RenderScene& scene, const SceneRay& ray, int /*bounces*/, double ambient,
                     bool /*includeFixtures*/, double& hitDistance, const Vec3& /*capColour*/, bool /*shadows*/,
                     const Vec3& background, std::optional<double> /*sectionSide*/) {
    const StandInHit hit = nearestDocumentTriangle(scene, ray);
    hitDistance = hit.distance;
    if (hit.triangle == nullptr) {
        return background;
    }
    const Vec3 normal = normalized(cross(hit.triangle->positions[1] - hit.triangle->positions[0],
                                         hit.triangle->positions[2] - hit.triangle->positions[0]));
    const double a = std::clamp(ambient, 0.0, 1.0);
    const double light = a + (1.0 - a) * std::abs(dot(normal, normalized(ray.direction)));
    return hit.triangle->material.colour * light;
}

}  // namespace morvi::viewport
