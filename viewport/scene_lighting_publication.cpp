// Publishers that place lights and prototype bodies around the content.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "viewport/automatic_spotlights.h"
#include "viewport/render_scene.h"
#include "viewport/scene_publication_copy.h"

namespace morvi::viewport {

namespace {

constexpr std::array<double, 3> kAutomaticLampAzimuths = {1.5707963267948966, 3.665191429188092, 5.759586531581287};

// Lamp intensity grows with the square of its distance, measured in units of
// this length, so a lamp gives the same light wherever it stands.
constexpr double kLampReferenceDistance = 0.05;

ScenePrimitive diagnosticPrototype(PrimitiveShape shape, const Vec3& centre, double radius, const Vec3& colour,
                                   double reflectivity) {
    ScenePrimitive primitive;
    primitive.shape = shape;
    primitive.centre = centre;
    primitive.radius = radius;
    primitive.material = Material{};
    primitive.material.colour = colour;
    primitive.material.reflectivity = reflectivity;
    primitive.orientation = {1, 0, 0};
    primitive.up = {0, 0, 1};
    return primitive;
}

}  // namespace

std::shared_ptr<RenderScene> RenderScene::withAutomaticSpotlights(const AutomaticSpotlightSettings& settings) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    if (scene->spotlights.size() != 3) return scene;

    const bool floorEnabled = scene->floorSettings.enabled;
    scene->floorSettings.enabled = true;
    scene->updateFloor(false);
    scene->floorSettings.enabled = floorEnabled;
    const bool hasContent = !scene->primitives.empty() || (scene->documentMeshes && !scene->documentMeshes->empty());
    scene->floor.visible = floorEnabled && !scene->floorSuppressed && hasContent;
    const WorkspaceFloor& floor = scene->floor;

    double top = -std::numeric_limits<double>::infinity();
    for (const RenderPrimitive& record : scene->primitiveRecords) {
        top = std::max(top, std::max(record.start.z, record.end.z) + std::max(record.startRadius, record.endRadius));
    }
    if (scene->documentMeshes) {
        for (const RenderDocumentMesh& mesh : *scene->documentMeshes) top = std::max(top, mesh.maximum.z);
    }
    const double contentHeight = top - floor.height;
    const double span = std::max(floor.maximumX - floor.minimumX, floor.maximumY - floor.minimumY);
    const double heightBase =
        std::isfinite(contentHeight) && contentHeight > 1e-9 ? std::max(span, contentHeight) : span * 0.5;

    const double heightPercent = std::clamp(settings.heightPercent, 50.0, 500.0);
    const double circlePercent = std::clamp(settings.circleDiameterPercent, 50.0, 500.0);
    const double brightness = std::clamp(settings.brightness, 0.01, 250.0);
    const double diffusion = std::clamp(settings.diffusion, 0.0, 1.0);

    const double cx = (floor.minimumX + floor.maximumX) / 2.0;
    const double cy = (floor.minimumY + floor.maximumY) / 2.0;
    const double radius = span * circlePercent / 200.0;
    const double z = heightBase * heightPercent / 100.0 + floor.height;
    for (std::size_t i = 0; i < 3; ++i) {
        Spotlight& light = scene->spotlights[i];
        const double azimuth = kAutomaticLampAzimuths[i];
        light.enabled = settings.enabled;
        light.position = {cx + std::cos(azimuth) * radius, cy + std::sin(azimuth) * radius, z};
        const Vec3 aim = Vec3{cx, cy, floor.height} - light.position;
        const double distance = aim.length();
        light.direction = distance > 0.0 ? aim / distance : Vec3{};
        const double relative = distance / kLampReferenceDistance;
        light.intensity = brightness * relative * relative;
        light.innerCosine = (1.0 - light.outerCosine) * diffusion + light.outerCosine;
        light.colour = settings.colours[i];
        writeSpotlightRecords(*scene, i);
    }
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withDiagnosticPrototypes(bool on) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->primitives.clear();
    if (on) {
        scene->primitives = {
            diagnosticPrototype(1, {-1.45, 0.15, 0.05}, 1.05, {0.82, 0.18, 0.12}, 0.1),
            diagnosticPrototype(2, {0.95, -0.55, -0.15}, 0.85, {0.12, 0.42, 0.90}, 0.35),
            diagnosticPrototype(0, {0.25, 1.25, -0.52}, 0.48, {0.82, 0.82, 0.86}, 0.65),
        };
        if (scene->sourceMeshes && !scene->sourceMeshes->empty()) {
            constexpr double inf = std::numeric_limits<double>::infinity();
            Vec3 lo{inf, inf, inf};
            Vec3 hi{-inf, -inf, -inf};
            for (const RenderDocumentMesh& mesh : *scene->sourceMeshes) {
                lo = {std::min(lo.x, mesh.minimum.x), std::min(lo.y, mesh.minimum.y), std::min(lo.z, mesh.minimum.z)};
                hi = {std::max(hi.x, mesh.maximum.x), std::max(hi.y, mesh.maximum.y), std::max(hi.z, mesh.maximum.z)};
            }
            const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-6});
            const double cx = (lo.x + hi.x) / 2.0;
            const double cy = (lo.y + hi.y) / 2.0;
            for (ScenePrimitive& primitive : scene->primitives) primitive.radius *= size;
            auto& p = scene->primitives;
            p[0].centre = {cx - 1.7 * size, cy, lo.z + p[0].radius};
            p[1].centre = {cx + 1.7 * size, cy, lo.z + p[1].radius};
            p[2].centre = {cx, cy + 1.5 * size, lo.z + p[2].radius};
        }
    }
    scene->primitiveRecords.clear();
    for (const ScenePrimitive& primitive : scene->primitives) {
        scene->primitiveRecords.push_back(makeRenderPrimitive(primitive));
    }
    scene->modelPrimitiveCount = scene->primitiveRecords.size();
    scene->renderPrimitives = scene->primitiveRecords;
    scene->renderPrimitives.insert(scene->renderPrimitives.end(), scene->spotlightRecords.begin(),
                                   scene->spotlightRecords.end());
    scene->renderPrimitives.insert(scene->renderPrimitives.end(), scene->fixtureRecords.begin(),
                                   scene->fixtureRecords.end());
    scene->updateFloor(true);
    return scene;
}

}  // namespace morvi::viewport
