// Rays against document triangles and section caps (through their
// hierarchies), and the scene-level queries built on them.

#include "viewport/scene_ray_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "viewport/floor_grid.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/scene_ray.h"
#include "viewport/section_plane.h"

namespace morvi::viewport {

namespace {

constexpr std::size_t kLinearTriangleLimit = 16;
constexpr std::size_t kTraversalStackSize = 64;
constexpr std::uint32_t kNoTriangle = 0xFFFFFFFFu;

constexpr double Vec3::*kVec3Axes[3] = {&Vec3::x, &Vec3::y, &Vec3::z};

double axisOf(const Vec3& v, int axis) noexcept { return v.*kVec3Axes[axis]; }

// The ray's own frame, computed once per ray: its dominant axis and shear.
struct ShearedRay {
    int kx = 0;
    int ky = 1;
    int kz = 2;
    double Vec3::*px = &Vec3::x;
    double Vec3::*py = &Vec3::y;
    double Vec3::*pz = &Vec3::z;
    double sx = 0.0;
    double sy = 0.0;
    double dz = 0.0;
    bool usable = false;

    explicit ShearedRay(const Vec3& d) noexcept {
        const double a[3] = {std::abs(d.x), std::abs(d.y), std::abs(d.z)};
        kz = a[1] > a[0] ? 1 : 0;
        if (a[2] > a[kz]) kz = 2;
        kx = (kz + 1) % 3;
        ky = (kx + 1) % 3;
        dz = axisOf(d, kz);
        if (dz < 0.0) std::swap(kx, ky);
        usable = std::abs(dz) > 1e-18;
        px = kVec3Axes[kx];
        py = kVec3Axes[ky];
        pz = kVec3Axes[kz];
        if (!usable) return;
        sx = axisOf(d, kx) / dz;
        sy = axisOf(d, ky) / dz;
    }
};

std::optional<TriangleIntersection> shearedTriangleHit(const ShearedRay& frame, const Vec3& origin,
                                                       const RenderTriangle& triangle, double bound) noexcept {
    if (!frame.usable) return std::nullopt;
    const Vec3 a = triangle.positions[0] - origin;
    const Vec3 b = triangle.positions[1] - origin;
    const Vec3 c = triangle.positions[2] - origin;
    const double az = a.*frame.pz;
    const double bz = b.*frame.pz;
    const double cz = c.*frame.pz;
    const double ax = a.*frame.px - frame.sx * az;
    const double ay = a.*frame.py - frame.sy * az;
    const double bx = b.*frame.px - frame.sx * bz;
    const double by = b.*frame.py - frame.sy * bz;
    const double cx = c.*frame.px - frame.sx * cz;
    const double cy = c.*frame.py - frame.sy * cz;
    const double u = bx * cy - by * cx;
    const double v = cx * ay - cy * ax;
    const double w = ax * by - ay * bx;
    if ((u < 0.0 || v < 0.0 || w < 0.0) && (u > 0.0 || v > 0.0 || w > 0.0)) return std::nullopt;
    const double determinant = u + v + w;
    if (determinant == 0.0) return std::nullopt;
    const double distance = (u * az + v * bz + w * cz) / frame.dz / determinant;
    if (!(distance > kSceneRayEpsilon && distance < bound)) return std::nullopt;
    return TriangleIntersection{distance, v / determinant, w / determinant};
}

// Where the ray's line enters and leaves a box, independent of any limit,
// so a box measured once can be tested again as the best distance shrinks.
struct SlabSpan {
    double entry = 0.0;
    double exit = std::numeric_limits<double>::infinity();
    bool missed = false;

    // The same answer as testing the box afresh with this limit.
    [[nodiscard]] bool hitWithin(double limit) const noexcept {
        const double end = std::min(exit, limit);
        return !missed && entry <= end && end > kSceneRayEpsilon && entry < limit;
    }
};

SlabSpan slabSpan(const double* minimum, const double* maximum, const SceneRay& ray) noexcept {
    SlabSpan span;
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) <= 1e-15) {
            if (origin[axis] < minimum[axis] || origin[axis] > maximum[axis]) span.missed = true;
            continue;
        }
        const double t0 = (minimum[axis] - origin[axis]) / direction[axis];
        const double t1 = (maximum[axis] - origin[axis]) / direction[axis];
        span.entry = std::max(span.entry, std::min(t0, t1));
        span.exit = std::min(span.exit, std::max(t0, t1));
    }
    return span;
}

struct StackedNode {
    std::uint32_t index;
    SlabSpan span;
};

// The nearest triangle of a hierarchy over `count` triangles, found by a
// nearer-child-first walk. Among equal distances the lowest primitive index
// wins whatever order the walk visits them in; equal to the starting bound
// counts only once this walk has accepted a hit.
template <class TriangleAt>
bool nearestInHierarchy(const display::DisplayTriangleBvh& tree, const SceneRay& ray, double bound,
                        const TriangleAt& triangleAt, bool sectionCap, RayHit& hit) noexcept {
    if (tree.nodes.empty()) return false;
    const ShearedRay frame(ray.direction);
    double best = std::min(hit.distance, bound);
    std::uint32_t bestIndex = kNoTriangle;
    const RenderTriangle* bestTriangle = nullptr;
    TriangleIntersection bestFound;
    StackedNode stack[kTraversalStackSize];
    std::size_t size = 0;
    const std::size_t nodeCount = tree.nodes.size();
    const auto measure = [&](std::uint32_t index) {
        const display::DisplayBvhNode& node = tree.nodes[index];
        return StackedNode{index, slabSpan(node.minimum, node.maximum, ray)};
    };
    stack[size++] = measure(0);
    while (size > 0) {
        const StackedNode top = stack[--size];
        if (!top.span.hitWithin(best)) continue;
        const display::DisplayBvhNode& node = tree.nodes[top.index];
        if (node.isLeaf()) {
            const double limit = std::nextafter(best, std::numeric_limits<double>::infinity());
            for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
                const std::uint32_t primitive = tree.primitiveOrder[node.firstPrimitive + k];
                const RenderTriangle& triangle = triangleAt(primitive);
                const auto found = shearedTriangleHit(frame, ray.origin, triangle, limit);
                if (!found) continue;
                const bool nearer = found->distance < best;
                const bool earlierTie = found->distance == best && bestIndex != kNoTriangle && primitive < bestIndex;
                if (!nearer && !earlierTie) continue;
                best = found->distance;
                bestIndex = primitive;
                bestTriangle = &triangle;
                bestFound = *found;
            }
            continue;
        }
        const std::uint32_t first = top.index + 1;
        const std::uint32_t second = node.rightChild;
        const bool firstValid = first < nodeCount;
        const bool secondValid = second < nodeCount;
        const StackedNode firstNode = firstValid ? measure(first) : StackedNode{};
        const StackedNode secondNode = secondValid ? measure(second) : StackedNode{};
        const bool firstHit = firstValid && firstNode.span.hitWithin(best);
        const bool secondHit = secondValid && secondNode.span.hitWithin(best);
        // Room for both children; a deeper hierarchy than the stack allows
        // is refused by its builder.
        if (size + 2 > kTraversalStackSize) break;
        if (firstHit && secondHit) {
            // Pushed last, popped first: the nearer child, the lower index on ties.
            if (secondNode.span.entry < firstNode.span.entry) {
                stack[size++] = firstNode;
                stack[size++] = secondNode;
            } else {
                stack[size++] = secondNode;
                stack[size++] = firstNode;
            }
        } else if (firstHit) {
            stack[size++] = firstNode;
        } else if (secondHit) {
            stack[size++] = secondNode;
        }
    }
    if (bestTriangle == nullptr) return false;
    fillTriangleHit(*bestTriangle, ray, bestFound, sectionCap, hit);
    return true;
}

bool intersectDocumentTriangles(const RenderScene& scene, const SceneRay& ray, double bound, RayHit& hit) noexcept {
    if (!scene.documentBvh || scene.documentBvh->nodes.empty() || !scene.documentMeshes || !scene.triangleRefs) {
        return false;
    }
    const auto& refs = *scene.triangleRefs;
    const auto& meshes = *scene.documentMeshes;
    if (refs.size() <= kLinearTriangleLimit) return intersectMeshesLinear(meshes, ray, bound, hit);
    return nearestInHierarchy(
        *scene.documentBvh, ray, bound,
        [&](std::uint32_t i) -> const RenderTriangle& { return meshes[refs[i].first].triangles[refs[i].second]; },
        false, hit);
}

void applySphereBand(const RenderPrimitive& record, RayHit& hit) noexcept {
    if (record.kind != 0 || !(record.orientation.length() > 0.5)) return;
    const double band = 1.0 - std::clamp((std::abs(dot(record.orientation, hit.normal)) - 0.045) / 0.075, 0.0, 1.0);
    hit.material.colour = hit.material.colour * (1.0 + 0.32 * band) + Vec3{0.035, 0.035, 0.035} * band;
}

bool intersectPrimitiveRecord(const RenderPrimitive& record, const SceneRay& ray, double bound, bool sectionable,
                              RayHit& hit) noexcept {
    const auto found = intersectRenderPrimitive(record, ray, std::min(bound, hit.distance));
    if (!found) return false;
    hit.distance = found->distance;
    hit.position = ray.origin + ray.direction * found->distance;
    hit.normal = found->normal;
    hit.material = record.material;
    hit.body.reset();
    hit.face.reset();
    hit.sectionCap = false;
    hit.sectionable = sectionable;
    return true;
}

bool intersectPrimitiveRange(const RenderScene& scene, std::size_t end, const SceneRay& ray, double bound,
                             RayHit& hit) noexcept {
    bool found = false;
    const std::size_t count = std::min(end, scene.renderPrimitives.size());
    for (std::size_t i = 0; i < count; ++i) {
        const bool model = i < scene.modelPrimitiveCount;
        if (!intersectPrimitiveRecord(scene.renderPrimitives[i], ray, bound, model, hit)) continue;
        if (model) applySphereBand(scene.renderPrimitives[i], hit);
        found = true;
    }
    return found;
}

double smoothStep(double edge0, double edge1, double x) noexcept {
    const double s = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

bool intersectFloor(const WorkspaceFloor& floor, const SceneRay& ray, double bound, RayHit& hit) noexcept {
    if (!floor.visible || !(std::abs(ray.direction.z) > 1e-8)) return false;
    const double t = (floor.height - ray.origin.z) / ray.direction.z;
    if (!(t > kSceneRayEpsilon && t < hit.distance && t < bound)) return false;
    const Vec3 p = ray.origin + ray.direction * t;
    const double r = std::hypot(p.x - floor.centreX, p.y - floor.centreY);
    if (!(r <= floor.radius)) return false;
    const double fade = 1.0 - smoothStep(floor.radius - std::max(floor.fadeWidth, 1e-9), floor.radius, r);
    Vec3 footprint;
    const std::pair<const Vec3*, const Vec3*> adjacent[2] = {{&ray.adjacentDirectionX, &ray.adjacentOffsetX},
                                                             {&ray.adjacentDirectionY, &ray.adjacentOffsetY}};
    for (const auto& [direction, offset] : adjacent) {
        if (!(direction->length() >= 0.5) || !(std::abs(direction->z) > 1e-8)) continue;
        const double tAdjacent = (floor.height - (ray.origin.z + offset->z)) / direction->z;
        if (!(tAdjacent > kSceneRayEpsilon)) continue;
        footprint.x += std::abs(ray.origin.x + offset->x + direction->x * tAdjacent - p.x);
        footprint.y += std::abs(ray.origin.y + offset->y + direction->y * tAdjacent - p.y);
    }
    hit.distance = t;
    hit.position = p;
    hit.normal = ray.direction.z < 0.0 ? Vec3{0, 0, 1} : Vec3{0, 0, -1};
    hit.material = floorMaterialAt(floor, p, fade, footprint, ray.strokeScale);
    hit.body.reset();
    hit.face.reset();
    hit.sectionable = false;
    hit.sectionCap = false;
    return true;
}

Vec3 blendTowards(const Vec3& from, const Vec3& to, double amount) noexcept {
    return from * (1.0 - amount) + to * amount;
}

}  // namespace

std::optional<TriangleIntersection> intersectTriangle(const RenderTriangle& triangle, const SceneRay& ray,
                                                      double bound) noexcept {
    return shearedTriangleHit(ShearedRay(ray.direction), ray.origin, triangle, bound);
}

std::optional<double> rayBoxEntry(const display::DisplayBvhBox& box, const SceneRay& ray, double limit) noexcept {
    const SlabSpan span = slabSpan(box.minimum, box.maximum, ray);
    if (!span.hitWithin(limit)) return std::nullopt;
    return span.entry;
}

void fillTriangleHit(const RenderTriangle& triangle, const SceneRay& ray, const TriangleIntersection& found,
                     bool sectionCap, RayHit& hit) noexcept {
    hit.distance = found.distance;
    hit.position = ray.origin + ray.direction * found.distance;
    Vec3 normal = normalized(triangle.normals[0] * (1.0 - found.u - found.v) + triangle.normals[1] * found.u +
                             triangle.normals[2] * found.v);
    if (dot(normal, ray.direction) > 0.0) normal = -normal;
    hit.normal = normal;
    hit.material = triangle.material;
    hit.body = triangle.body;
    if (sectionCap) {
        hit.face.reset();
    } else {
        hit.face = triangle.face;
    }
    hit.sectionable = !sectionCap;
    hit.sectionCap = sectionCap;
}

bool intersectMeshesLinear(const std::vector<RenderDocumentMesh>& meshes, const SceneRay& ray, double bound,
                           RayHit& hit) noexcept {
    const ShearedRay frame(ray.direction);
    bool found = false;
    for (const RenderDocumentMesh& mesh : meshes) {
        for (const RenderTriangle& triangle : mesh.triangles) {
            const auto candidate = shearedTriangleHit(frame, ray.origin, triangle, std::min(bound, hit.distance));
            if (!candidate) continue;
            fillTriangleHit(triangle, ray, *candidate, false, hit);
            found = true;
        }
    }
    return found;
}

Material floorMaterialAt(const WorkspaceFloor& floor, const Vec3& point, double fade, const Vec3& footprint,
                         double strokeScale) noexcept {
    Material material = floor.material;
    const double stroke = std::max(1.0, strokeScale);
    const FloorGridLine gx = workspaceFloorGridLine(point.x, footprint.x, stroke);
    const FloorGridLine gy = workspaceFloorGridLine(point.y, footprint.y, stroke);
    const FloorGridLine& grid = gy.strength > gx.strength ? gy : gx;
    const double o = grid.strength;
    const Vec3 mark = blendTowards({0.10, 0.82, 0.28}, {0.45, 0.80, 0.74}, grid.major);
    material.colour = blendTowards(material.colour, mark, o);
    material.opacity = (1.0 - o) * material.opacity + o * 0.62;
    const double f = 0.55 * screenStrokeCoverage(point.y, footprint.y, 0.75 * stroke);
    material.colour = blendTowards(material.colour, {0.95, 0.30, 0.26}, f);
    material.opacity = (1.0 - f) * material.opacity + f * 0.85;
    const double c = 0.55 * screenStrokeCoverage(point.x, footprint.x, 0.75 * stroke);
    material.colour = blendTowards(material.colour, {0.40, 0.95, 0.45}, c);
    material.opacity = (1.0 - c) * material.opacity + c * 0.85;
    const double marking = std::max({o, f, c, 0.0});
    material.ambient = marking;
    material.reflectivity = ((1.0 - marking) * material.reflectivity + 0.08 * marking) * fade;
    material.opacity *= fade;
    return material;
}

double sectionPlaneBand(const Vec3& position, double distance) noexcept {
    return std::max(1e-7, 1e-5 * std::max({std::abs(position.x), std::abs(position.y), std::abs(position.z),
                                           std::abs(distance)}));
}

bool intersectSectionCaps(const RenderScene& scene, const SceneRay& ray, double bound, RayHit& hit) noexcept {
    if (!scene.sectionCaps || scene.sectionCaps->empty()) return false;
    const auto& caps = *scene.sectionCaps;
    if (scene.sectionCapBvh && caps.size() > kLinearTriangleLimit) {
        return nearestInHierarchy(
            *scene.sectionCapBvh, ray, bound, [&](std::uint32_t i) -> const RenderTriangle& { return caps[i]; },
            true, hit);
    }
    const ShearedRay frame(ray.direction);
    bool found = false;
    for (const RenderTriangle& cap : caps) {
        const auto candidate = shearedTriangleHit(frame, ray.origin, cap, std::min(bound, hit.distance));
        if (!candidate) continue;
        fillTriangleHit(cap, ray, *candidate, true, hit);
        found = true;
    }
    return found;
}

bool RenderScene::intersectRay(const SceneRay& ray, double maxDistance, RayHit& hit) const noexcept {
    bool found = intersectDocumentTriangles(*this, ray, maxDistance, hit);
    found = intersectPrimitiveRange(*this, modelPrimitiveCount, ray, maxDistance, hit) || found;
    return found;
}

bool RenderScene::intersectRayWithFixtures(const SceneRay& ray, double maxDistance, RayHit& hit) const noexcept {
    bool found = intersectRay(ray, maxDistance, hit);
    const std::size_t end = std::min(renderPrimitives.size(), modelPrimitiveCount + spotlightRecords.size());
    for (std::size_t i = modelPrimitiveCount; i < end; ++i) {
        found = intersectPrimitiveRecord(renderPrimitives[i], ray, maxDistance, false, hit) || found;
    }
    return found;
}

bool RenderScene::intersectPrimitive(std::size_t index, const SceneRay& ray, double maxDistance,
                                     RayHit& hit) const noexcept {
    if (index >= modelPrimitiveCount || index >= renderPrimitives.size()) return false;
    RayHit fresh;
    if (!intersectPrimitiveRecord(renderPrimitives[index], ray, maxDistance, true, fresh)) return false;
    hit = fresh;
    return true;
}

bool RenderScene::intersectScene(const SceneRay& ray, double maxDistance, RayHit& hit, bool allPrimitives,
                                 bool caps) const noexcept {
    bool found = intersectDocumentTriangles(*this, ray, maxDistance, hit);
    if (caps) found = intersectSectionCaps(*this, ray, maxDistance, hit) || found;
    const std::size_t end = allPrimitives ? renderPrimitives.size() : modelPrimitiveCount;
    found = intersectPrimitiveRange(*this, end, ray, maxDistance, hit) || found;
    found = intersectFloor(floor, ray, maxDistance, hit) || found;
    return found;
}

bool RenderScene::intersectRayClipped(const SceneRay& ray, double maxDistance, RayHit& hit, bool allPrimitives,
                                      std::optional<double> side, bool caps) const noexcept {
    const Vec3& normal = sectionPlane.normal;
    if (sectionPlane.mode == 0 || !(normal.length() > 1e-8)) {
        return intersectScene(ray, maxDistance, hit, allPrimitives, false);
    }
    const double s = side ? *side : (dot(normal, ray.origin - sectionPlane.point) >= 0.0 ? 1.0 : -1.0);
    RayHit local;
    if (!intersectScene(ray, maxDistance, local, allPrimitives, caps)) return false;
    const double band = sectionPlaneBand(local.position, local.distance);
    const double d = dot(normal, local.position - sectionPlane.point);
    const double ghost = sectionGhostOpacity(sectionPlane);
    if (local.sectionable && s * d > band) local.material.opacity = std::min(local.material.opacity, ghost);
    if (local.sectionable && !sectionPlane.sketchPlane && s < 0.0 && std::abs(d) <= std::max(band, 1e-6)) {
        local.material.opacity = std::min(local.material.opacity, ghost);
    }
    hit = local;
    return true;
}

}  // namespace morvi::viewport
