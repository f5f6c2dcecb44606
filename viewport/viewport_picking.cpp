#include "viewport/viewport_picking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "viewport/render_scene.h"
#include "viewport/scene_ray_intersection.h"
#include "viewport/section_plane.h"
#include "viewport/spotlight_fixture.h"

namespace morvi::viewport {

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
constexpr double kPickableOpacity = 0.05;
constexpr double kHoverTolerancePixels = 7.0;
constexpr double kVertexPickPixels = 10.0;

bool idPresent(const auto& id) noexcept { return id.namespaceWord() != 0 && id.value() != 0; }

// What a full section removes from view along one ray: the side the ray
// starts on.
struct FullSectionView {
    bool active = false;
    double side = 1.0;

    FullSectionView(const RenderScene& scene, const SceneRay& ray) noexcept {
        const SectionPlane& plane = scene.sectionPlane;
        active = plane.mode != 0 && plane.normal.length() > 1e-8 && sectionGhostOpacity(plane) == 0.0;
        if (active) side = dot(plane.normal, ray.origin - plane.point) >= 0.0 ? 1.0 : -1.0;
    }

    [[nodiscard]] bool cutsAway(const SectionPlane& plane, const Vec3& point, double distance) const noexcept {
        return active && side * dot(plane.normal, point - plane.point) > sectionPlaneBand(point, distance);
    }
};

void keepNearerLamp(SpotlightPick& pick, double distance, int part, std::size_t index) noexcept {
    if (distance < pick.distance) pick = {part, index, distance};
}

void forMastSpheres(const Spotlight& light, double radius, const auto& visit) {
    const auto handles = spotlightHandlePoints(light);
    for (int j = 0; j <= 6; ++j) visit(handles[0] + (handles[1] - handles[0]) * (j / 6.0), radius);
}

SpotlightPick unlessOccluded(const RenderScene& scene, const SceneRay& ray, SpotlightPick pick) noexcept {
    if (pick.part == 0) return pick;
    RayHit blocker;
    if (scene.intersectRayClipped(ray, pick.distance, blocker, false, std::nullopt, false)) return {};
    return pick;
}

}  // namespace

ViewCoordinates pixelViewCoordinates(const Camera& camera, ViewportPixel pixel, int width, int height) noexcept {
    const double t = camera.tanHalfFieldOfView();
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    return {((pixel.x + 0.5) * 2.0 / w - 1.0) * (w / h) * t, (1.0 - (pixel.y + 0.5) * 2.0 / h) * t};
}

SceneRay rayThroughPixel(const Camera& camera, ViewportPixel pixel, int width, int height) noexcept {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    const ViewCoordinates view = pixelViewCoordinates(camera, pixel, width, height);
    SceneRay ray;
    if (camera.isOrthographic()) {
        ray.origin = camera.eye(camera.effectiveDistance()) + (right * view.x + up * view.y) * camera.distance;
        ray.direction = forward;
    } else {
        ray.origin = camera.perspectiveEye();
        ray.direction = normalized(forward + right * view.x + up * view.y);
    }
    return ray;
}

double worldUnitsPerPixelAt(const Camera& camera, const Vec3& point, int height) noexcept {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    double depth = dot(point - camera.perspectiveEye(), forward);
    if (!std::isfinite(depth) || !(depth > 1e-6)) depth = camera.distance;
    return camera.worldUnitsPerPixel(depth, height);
}

SurfaceHit RenderScene::surfaceHit(const SceneRay& ray, bool allowTransparent) const noexcept {
    const FullSectionView section(*this, ray);
    const bool capsShown = sectionPlane.mode != 0 && sectionCaps && !sectionCaps->empty();
    SceneRay step = ray;
    double travelled = 0.0;
    for (int layer = 0; layer < kCutAwayLayerLimit; ++layer) {
        RayHit hit;
        const bool found = intersectRay(step, kUnbounded, hit);
        if (capsShown) {
            RayHit cap;
            if (intersectSectionCaps(*this, step, found ? hit.distance : kUnbounded, cap)) return {};
        }
        if (!found) return {};
        if (hit.sectionable && section.cutsAway(sectionPlane, hit.position, travelled + hit.distance)) {
            // Invisible in a full section: look on through it.
            travelled += hit.distance;
            step.origin = hit.position;
            continue;
        }
        if (!hit.body || !hit.face) return {};
        if (!allowTransparent && hit.material.opacity < kPickableOpacity) return {};
        return {*hit.body, *hit.face, travelled + hit.distance};
    }
    return {};
}

EdgeHit RenderScene::nearestEdgeAlongRay(const SceneRay& ray, double radius) const noexcept {
    EdgeHit best;
    if (!std::isfinite(radius) || !(radius > 0.0) || !documentMeshes) return best;
    const FullSectionView section(*this, ray);
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    bool found = false;
    for (const RenderDocumentMesh& mesh : *documentMeshes) {
        for (const RenderEdgeSegment& segment : mesh.edges) {
            const Vec3 u = segment.end - segment.start;
            const Vec3 w = o - segment.start;
            const double uu = dot(u, u);
            if (uu <= 1e-18) continue;
            const double dd = dot(d, d);
            const double du = dot(d, u);
            const double denominator = uu * dd - du * du;
            double s = 0.0;
            double t = 0.0;
            if (std::abs(denominator) > 1e-18) {
                s = (dd * dot(u, w) - du * dot(d, w)) / denominator;
                t = (du * dot(u, w) - uu * dot(d, w)) / denominator;
            } else {
                s = std::clamp(dot(u, w) / uu, 0.0, 1.0);
                t = std::max(0.0, dot(d, segment.start + u * s - o));
            }
            t = std::max(t, 0.0);
            const Vec3 onEdge = segment.start + u * std::clamp(s, 0.0, 1.0);
            const double gap = ((o + d * t) - onEdge).length();
            if (!(gap <= radius)) continue;
            if (section.cutsAway(sectionPlane, onEdge, t)) continue;
            const bool better = !found || t < best.rayParameter || (t == best.rayParameter && segment.edge < best.edge);
            if (!better) continue;
            found = true;
            best = {segment.body, segment.edge, t, gap};
        }
    }
    return best;
}

ScenePick pickSurfaceAtPixel(const RenderScene& scene, const Camera& camera, ViewportPixel pixel, int width,
                             int height, double tolerance, bool allowTransparent) {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0)) return {};
    const SceneRay ray = rayThroughPixel(camera, pixel, width, height);
    const SurfaceHit surface = scene.surfaceHit(ray, allowTransparent);
    const bool surfaceCounts = idPresent(surface.body) && idPresent(surface.face);
    const double depth = surfaceCounts ? surface.distance : camera.distance;
    const double radius = worldUnitsPerPixelAt(camera, ray.origin + ray.direction * depth, height) * tolerance;
    const EdgeHit edge = scene.nearestEdgeAlongRay(ray, radius);
    const bool edgeCounts = idPresent(edge.body) && idPresent(edge.edge);
    ScenePick pick;
    if (edgeCounts && (!surfaceCounts || edge.rayParameter <= surface.distance + 2.0 * radius)) {
        pick.target = {3, edge.body, FaceId(), edge.edge};
        pick.distance = edge.rayParameter;
    } else if (surfaceCounts) {
        pick.target = {2, surface.body, surface.face, EdgeId()};
        pick.distance = surface.distance;
    }
    return pick;
}

ScenePick refreshHoverPick(const ScenePick& cached, const HoverPickKey& key, const RenderScene& scene,
                           const Camera& camera, std::optional<ViewportPixel> pointer, int width, int height) {
    if (cached.target.kind == 0) return {};
    if (key.sceneRevision == scene.revision && key.camera == camera && key.width == width &&
        key.height == height) {
        return cached;
    }
    if (!pointer) return {};
    return pickSurfaceAtPixel(scene, camera, *pointer, width, height, kHoverTolerancePixels, false);
}

VertexPick edgeVertexAtPixel(const RenderScene& scene, const Camera& camera, ViewportPixel pixel, int width,
                             int height, const SceneEntityTarget& target) {
    VertexPick pick;
    if (target.kind != 3 || !scene.documentMeshes) return pick;
    const SceneRay ray = rayThroughPixel(camera, pixel, width, height);
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    const Vec3 eye = camera.perspectiveEye();
    double bestGap = kUnbounded;
    const auto consider = [&](const Vec3& point, const auto& vertex) {
        if (!vertex) return;
        const Vec3 w = point - ray.origin;
        const double gap = (w - ray.direction * dot(w, ray.direction)).length();
        double depth = dot(point - eye, forward);
        if (!std::isfinite(depth) || !(depth > 1e-6)) depth = camera.distance;
        if (gap <= kVertexPickPixels * camera.worldUnitsPerPixel(depth, height) && gap < bestGap) {
            bestGap = gap;
            pick = {*vertex, true};
        }
    };
    for (const RenderDocumentMesh& mesh : *scene.documentMeshes) {
        for (const RenderEdgeSegment& segment : mesh.edges) {
            if (segment.edge != target.edge) continue;
            consider(segment.start, segment.startVertex);
            consider(segment.end, segment.endVertex);
        }
    }
    return pick;
}

SpotlightPick pickSpotlightHandle(const RenderScene& scene, const SceneRay& ray, bool enabled) noexcept {
    if (!enabled) return {};
    SpotlightPick pick;
    for (std::size_t i = 0; i < scene.spotlights.size(); ++i) {
        const Spotlight& light = scene.spotlights[i];
        const double s = std::max(light.size, 1e-6);
        keepNearerLamp(pick, ray.sphereEntry(light.position, 0.19 * s), 2, i);
        forMastSpheres(light, 0.1 * s,
                       [&](const Vec3& centre, double radius) { keepNearerLamp(pick, ray.sphereEntry(centre, radius), 1, i); });
    }
    return unlessOccluded(scene, ray, pick);
}

SpotlightPick pickSpotlight(const RenderScene& scene, const SceneRay& ray, bool enabled, bool skipOcclusion) noexcept {
    if (!enabled) return {};
    SpotlightPick pick;
    for (std::size_t i = 0; i < scene.spotlights.size(); ++i) {
        const Spotlight& light = scene.spotlights[i];
        const double s = std::max(light.size, 1e-6);
        const Vec3 aim = normalized(light.direction);
        const auto sphere = [&](const Vec3& centre, double radius) {
            keepNearerLamp(pick, ray.sphereEntry(centre, radius), 2, i);
        };
        sphere(light.position, 0.24 * s);
        sphere(light.position + aim * (0.4 * s), 0.18 * s);
        sphere(light.position + aim * (0.16 * s), 0.16 * s);
        sphere(light.position + aim * (0.29 * s), 0.17 * s);
        forMastSpheres(light, 0.13 * s, sphere);
    }
    return skipOcclusion ? pick : unlessOccluded(scene, ray, pick);
}

PrimitivePick pickPrimitive(const RenderScene& scene, const SceneRay& ray, bool includeTranslucent) noexcept {
    PrimitivePick pick;
    for (std::size_t i = 0; i < scene.primitives.size(); ++i) {
        if (!includeTranslucent && !(scene.primitives[i].material.opacity >= 0.999)) continue;
        RayHit hit;
        if (scene.intersectPrimitive(i, ray, pick.distance, hit)) pick = {i, hit.distance};
    }
    return pick;
}

}  // namespace morvi::viewport
