// Placing and sizing the floor disc under the scene content.

#include <algorithm>
#include <cmath>
#include <limits>

#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/scene_primitive.h"
#include "viewport/spotlight.h"
#include "viewport/workspace_floor.h"

namespace morvi::viewport {

namespace {

struct FloorContentBounds {
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    double lowestZ = std::numeric_limits<double>::infinity();

    void add(double x0, double x1, double y0, double y1, double z) noexcept {
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x1);
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y1);
        lowestZ = std::min(lowestZ, z);
    }
};

constexpr double kEmptyFloorHalfSize = 2.0;
constexpr double kEmptyFloorMinimumSize = 4.0;

}  // namespace

void RenderScene::updateFloor(bool layoutFromSpotlights) {
    floor = WorkspaceFloor();
    const double glass = std::clamp(floorSettings.glass, 0.0, 1.0);
    floor.material.reflectivity *= glass;
    floor.material.opacity *= glass;
    if (!floorSettings.enabled || floorSuppressed) return;

    FloorContentBounds bounds;
    for (const RenderPrimitive& record : primitiveRecords) {
        const double w = std::max(record.startRadius, record.endRadius);
        bounds.add(std::min(record.start.x, record.end.x) - w, std::max(record.start.x, record.end.x) + w,
                   std::min(record.start.y, record.end.y) - w, std::max(record.start.y, record.end.y) + w,
                   std::min(record.start.z, record.end.z) - w);
    }
    const std::size_t meshCount = documentMeshes ? documentMeshes->size() : 0;
    if (documentMeshes) {
        for (const RenderDocumentMesh& mesh : *documentMeshes) {
            bounds.add(mesh.minimum.x, mesh.maximum.x, mesh.minimum.y, mesh.maximum.y, mesh.minimum.z);
        }
    }
    bool visible = true;
    if (primitiveRecords.empty() && meshCount == 0) {
        visible = false;
        bounds.lowestZ = 0.0;
        if (layoutFromSpotlights && !spotlights.empty()) {
            FloorContentBounds lights;
            for (const Spotlight& light : spotlights) {
                lights.add(light.position.x, light.position.x, light.position.y, light.position.y, 0.0);
            }
            const double centreX = (lights.minX + lights.maxX) / 2.0;
            const double centreY = (lights.minY + lights.maxY) / 2.0;
            const double halfWidth = std::max(lights.maxX - lights.minX, kEmptyFloorMinimumSize) / 2.0;
            const double halfDepth = std::max(lights.maxY - lights.minY, kEmptyFloorMinimumSize) / 2.0;
            bounds.minX = centreX - halfWidth;
            bounds.maxX = centreX + halfWidth;
            bounds.minY = centreY - halfDepth;
            bounds.maxY = centreY + halfDepth;
        } else {
            bounds.minX = bounds.minY = -kEmptyFloorHalfSize;
            bounds.maxX = bounds.maxY = kEmptyFloorHalfSize;
        }
    }

    const double w = std::max(bounds.maxX - bounds.minX, 0.0);
    const double h = std::max(bounds.maxY - bounds.minY, 0.0);
    const double e = std::max({w, h, 1e-6});
    const double m = std::clamp(floorSettings.margin * 0.1, 0.0, 1.0);
    floor.radius = std::max(std::hypot(w, h) / 2.0 + m * e, 1e-6);
    floor.fadeWidth = floor.radius / 2.0;
    const double mx = (w > 1e-9 ? w : e) * m;
    const double my = (h > 1e-9 ? h : e) * m;
    floor.minimumX = bounds.minX - mx;
    floor.maximumX = bounds.maxX + mx;
    floor.minimumY = bounds.minY - my;
    floor.maximumY = bounds.maxY + my;
    floor.centreX = (bounds.minX + bounds.maxX) / 2.0;
    floor.centreY = (bounds.minY + bounds.maxY) / 2.0;
    floor.height = visible ? std::min(bounds.lowestZ - 0.02 * std::min(w, h), 0.0) : 0.0;
    floor.visible = visible;
}

}  // namespace morvi::viewport
