#include "viewport/scene_ray_shading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "viewport/render_scene.h"
#include "viewport/scene_ray.h"
#include "viewport/scene_ray_intersection.h"
#include "viewport/section_plane.h"

namespace morvi::viewport {

namespace {

constexpr double kNoDistanceBound = std::numeric_limits<double>::infinity();
constexpr double kSurfaceOffset = 1e-7;

bool sectionActive(const SectionPlane& plane) noexcept { return plane.mode != 0 && plane.normal.length() > 1e-8; }

// On the viewer's side of an active section: cut away (ghosted or removed).
bool onCutAwaySide(const RenderScene& scene, const RayHit& hit, double side, double distance) noexcept {
    const SectionPlane& plane = scene.sectionPlane;
    return sectionActive(plane) &&
           side * dot(plane.normal, hit.position - plane.point) > sectionPlaneBand(hit.position, distance);
}

Vec3 multiplied(const Vec3& a, const Vec3& b) noexcept { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

bool belowBudget(const Vec3& contribution, const Vec3& budget) noexcept {
    return contribution.x < budget.x && contribution.y < budget.y && contribution.z < budget.z;
}

SceneRay continuedRay(const SceneRay& ray, const Vec3& position) noexcept {
    SceneRay next = ray;
    next.origin = position + ray.direction * kSurfaceOffset;
    return next;
}

struct ShadingInputs {
    double ambient;
    bool includeFixtures;
    double side;
    Vec3 capColour;
    bool budget;
    bool shadows;
};

Vec3 traceLayer(const RenderScene& scene, const SceneRay& ray, int bounces, int transmissions, bool caps,
                const Vec3& background, double* depthOut, const ShadingInputs& in);

Vec3 spotlightLight(const RenderScene& scene, const RayHit& hit, Vec3 direct, const ShadingInputs& in) {
    Vec3 budget = in.budget ? negligibleLightBudget(direct) : Vec3{-1, -1, -1};
    for (const Spotlight& light : scene.spotlights) {
        if (!light.enabled || !(light.intensity > 0.0)) continue;
        const Vec3 toLight = light.position - hit.position;
        const double h = toLight.length();
        const Vec3 l = toLight / h;
        const double cosine = std::max(0.0, dot(hit.normal, l));
        const double cone = std::clamp((dot(-l, normalized(light.direction)) - light.outerCosine) /
                                           std::max(light.innerCosine - light.outerCosine, 1e-6),
                                       0.0, 1.0);
        if (!(cosine > 0.0 && cone > 0.0)) continue;
        const Vec3 contribution = multiplied(hit.material.colour, light.colour) *
                                  (light.intensity / (4.0 * std::numbers::pi * h * h) * cosine * cone);
        if (belowBudget(contribution, budget)) {
            budget = budget - contribution;
            continue;
        }
        if (in.shadows) {
            SceneRay shadow;
            shadow.origin = hit.position + hit.normal * kSurfaceOffset;
            shadow.direction = l;
            RayHit blocker;
            if (scene.intersectRayClipped(shadow, h - kSurfaceOffset, blocker, false, in.side, false) &&
                blocker.material.opacity >= 0.999) {
                continue;
            }
        }
        direct += contribution;
    }
    return direct;
}

Vec3 traceLayer(const RenderScene& scene, const SceneRay& ray, int bounces, int transmissions, bool caps,
                const Vec3& background, double* depthOut, const ShadingInputs& in) {
    RayHit hit;
    SceneRay current = ray;
    double travelled = 0.0;
    for (int skipped = 0;; ++skipped) {
        hit = RayHit{};
        if (!scene.intersectRayClipped(current, kNoDistanceBound, hit, in.includeFixtures, in.side, caps)) {
            if (depthOut) *depthOut = kNoDistanceBound;
            return background;
        }
        // Removed by a full section: not drawn at all, so it costs no
        // transmission (behind many cut faces the solid part still shows).
        const bool removed = hit.sectionable && hit.material.opacity <= 0.0 &&
                             onCutAwaySide(scene, hit, in.side, travelled + hit.distance);
        if (!removed || skipped >= kCutAwayLayerLimit) break;
        travelled += hit.distance;
        current = continuedRay(current, hit.position);
        travelled += kSurfaceOffset;
    }
    const double distance = travelled + hit.distance;
    const auto continueThrough = [&](int nextTransmissions, bool wantsDepth) {
        double continuedDepth = kNoDistanceBound;
        const Vec3 colour = traceLayer(scene, continuedRay(current, hit.position), bounces, nextTransmissions, caps,
                                       background, wantsDepth ? &continuedDepth : nullptr, in);
        if (wantsDepth && depthOut) {
            *depthOut = std::isfinite(continuedDepth) ? continuedDepth + distance : continuedDepth;
        }
        return colour;
    };

    Material material = hit.material;
    if (hit.sectionCap) {
        material.colour = in.capColour;
        material.reflectivity = 0.0;
        material.emission = {};
        material.ambient = 0.0;
    } else if ((scene.viewMode == 2 || scene.viewMode == 3) && !material.presentation) {
        const bool seeThrough =
            onCutAwaySide(scene, hit, in.side, distance) || (hit.body && material.opacity < 0.5);
        if (seeThrough && transmissions > 0) return continueThrough(transmissions - 1, true);
        if (seeThrough) return background;
        if (depthOut) *depthOut = distance;
        return background;
    }

    Vec3 direct;
    if (hit.sectionCap) {
        direct = in.capColour;
    } else {
        direct = material.emission + material.colour * (in.ambient * material.ambient);
        direct = spotlightLight(scene, hit, direct, in);
    }
    const double r = material.reflectivity;
    if (bounces > 0 && r > 0.0) {
        const Vec3 reflected = traceLayer(scene, reflectedSceneRay(current, hit.position, hit.normal), bounces - 1,
                                          transmissions, false, Vec3{}, nullptr, in);
        direct = direct * (1.0 - r) + reflected * r;
    }

    const double k = std::clamp(material.opacity, 0.0, 1.0);
    bool recorded = false;
    if (!(hit.sectionable && onCutAwaySide(scene, hit, in.side, distance)) && k > 0.001 && (!hit.body || k >= 0.5)) {
        if (depthOut) *depthOut = distance;
        recorded = true;
    }
    if (k < 0.999 && transmissions > 0) {
        const Vec3 continued = continueThrough(transmissions - 1, !recorded);
        return direct * k + continued * (1.0 - k);
    }
    if (!recorded && depthOut) *depthOut = kNoDistanceBound;
    return direct;
}

}  // namespace

Vec3 reflectDirection(const Vec3& v, const Vec3& n) noexcept {
    if (v.length() < 0.5) return {};
    return normalized(v - n * (2.0 * dot(v, n)));
}

SceneRay reflectedSceneRay(const SceneRay& ray, const Vec3& position, const Vec3& normal) noexcept {
    SceneRay reflected;
    reflected.origin = position + normal * kSurfaceOffset;
    reflected.direction = normalized(ray.direction - normal * (2.0 * dot(ray.direction, normal)));
    reflected.adjacentDirectionX = reflectDirection(ray.adjacentDirectionX, normal);
    reflected.adjacentDirectionY = reflectDirection(ray.adjacentDirectionY, normal);
    reflected.adjacentOffsetX = ray.adjacentOffsetX - normal * (2.0 * dot(ray.adjacentOffsetX, normal));
    reflected.adjacentOffsetY = ray.adjacentOffsetY - normal * (2.0 * dot(ray.adjacentOffsetY, normal));
    reflected.strokeScale = ray.strokeScale;
    return reflected;
}

Vec3 negligibleLightBudget(const Vec3& colour) noexcept {
    const auto channel = [](double x) {
        const double c = std::max(x, 0.0);
        return std::pow(std::pow(c, 1.0 / 2.2) + 1.0 / 255.0, 2.2) - c;
    };
    return {channel(colour.x), channel(colour.y), channel(colour.z)};
}

Vec3 traceSceneRay(const RenderScene& scene, const SceneRay& ray, int bounces, int transmissions, double ambient,
                   bool includeFixtures, double* depthOut, double side, const Vec3& capColour, bool caps,
                   bool budget, bool shadows, const Vec3& background) {
    const ShadingInputs inputs{ambient, includeFixtures, side, capColour, budget, shadows};
    return traceLayer(scene, ray, bounces, transmissions, caps, background, depthOut, inputs);
}

Vec3 traceScenePixel(const RenderScene& scene, const SceneRay& ray, int bounces, double ambient,
                     bool includeFixtures, double& hitDistance, const Vec3& capColour, bool shadows,
                     const Vec3& background, std::optional<double> sectionSide) {
    const SectionPlane& plane = scene.sectionPlane;
    const double side = sectionSide ? *sectionSide : (dot(plane.normal, ray.origin - plane.point) >= 0.0 ? 1.0 : -1.0);
    return traceSceneRay(scene, ray, bounces, 12, std::clamp(ambient, 0.0, 1.0), includeFixtures, &hitDistance, side,
                         capColour, true, true, shadows, background);
}

}  // namespace morvi::viewport
