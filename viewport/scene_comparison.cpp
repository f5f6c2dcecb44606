#include "viewport/scene_comparison.h"

#include <cstddef>
#include <vector>

#include "viewport/render_scene.h"

namespace morvi::viewport {

namespace {

bool samePrimitiveRecord(const RenderPrimitive& a, const RenderPrimitive& b) noexcept {
    return a.kind == b.kind && a.start == b.start && a.startRadius == b.startRadius && a.end == b.end &&
           a.endRadius == b.endRadius && a.material == b.material && a.orientation == b.orientation && a.up == b.up;
}

bool sameFloor(const WorkspaceFloor& a, const WorkspaceFloor& b) noexcept {
    return a.visible == b.visible && a.minimumX == b.minimumX && a.maximumX == b.maximumX &&
           a.minimumY == b.minimumY && a.maximumY == b.maximumY && a.height == b.height && a.centreX == b.centreX &&
           a.centreY == b.centreY && a.radius == b.radius && a.fadeWidth == b.fadeWidth && a.material == b.material;
}

template <class T, class Same>
bool sameLists(const std::vector<T>& a, const std::vector<T>& b, const Same& same) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

bool isThemedPresentationCurve(const RenderCurve& curve) noexcept {
    const int kind = curve.identity.kind;
    return kind == 8 || kind == 9 || kind == 10 || (kind == 1 && (curve.depthPolicy == 4 || curve.depthPolicy == 5));
}

bool sameTriangleLayer(const RenderScene& a, const RenderScene& b) noexcept {
    return a.geometryRevision == b.geometryRevision && a.highlightedFaces == b.highlightedFaces &&
           a.sectionCacheRevision == b.sectionCacheRevision && a.sectionCachePlane == b.sectionCachePlane;
}

bool sameShadingInputs(const RenderScene& a, const RenderScene& b) noexcept {
    return sameTriangleLayer(a, b) && a.modelPrimitiveCount == b.modelPrimitiveCount &&
           sameLists(a.renderPrimitives, b.renderPrimitives, samePrimitiveRecord) &&
           sameLists(a.spotlights, b.spotlights,
                     [](const Spotlight& x, const Spotlight& y) { return x == y; }) &&
           sameFloor(a.floor, b.floor) && a.floorSuppressed == b.floorSuppressed &&
           a.sectionPlane == b.sectionPlane && a.viewMode == b.viewMode;
}

bool themeColoursCurrent(const RenderScene& scene, const Vec3& first, const Vec3& second) noexcept {
    if (scene.sourceMeshes) {
        for (const RenderDocumentMesh& mesh : *scene.sourceMeshes) {
            for (const RenderTriangle& triangle : mesh.triangles) {
                const Material& m = triangle.material;
                if (!m.presentation || m.themeColourSlot > 1) continue;
                if (!(m.emission == (m.themeColourSlot == 1 ? second : first))) return false;
            }
        }
    }
    if (scene.curves) {
        for (const RenderCurve& curve : *scene.curves) {
            if (isThemedPresentationCurve(curve) && !(curve.colour == second)) return false;
        }
    }
    return true;
}

}  // namespace morvi::viewport
