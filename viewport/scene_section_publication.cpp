// Publishing a section plane: section curves and cap triangles for every
// mesh the plane really cuts, and the caps' own hierarchy.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "viewport/render_scene.h"
#include "viewport/render_triangle_box.h"
#include "viewport/scene_publication_copy.h"
#include "viewport/section_caps.h"

namespace morvi::viewport {

namespace {

constexpr int kSectionCurveKind = 6;

// Strictly on both sides by more than a size-relative tolerance: a plane
// that only touches a mesh leaves it alone.
bool planeCutsMesh(const RenderDocumentMesh& mesh, const SectionPlane& plane) noexcept {
    const Vec3 extent = mesh.maximum - mesh.minimum;
    const double size = std::max({extent.x, extent.y, extent.z, 1.0});
    const double eps = std::max((std::isfinite(size) ? size : 1.0) * 1e-7, 1e-7);
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const RenderTriangle& triangle : mesh.triangles) {
        for (const Vec3& p : triangle.positions) {
            const double d = dot(plane.normal, p - plane.point);
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
        }
    }
    return lowest < -eps && highest > eps;
}

RenderCurve sectionCurve(const RenderDocumentMesh& mesh, const SectionSegment& segment, std::uint64_t number) {
    RenderCurve curve;
    curve.identity.kind = kSectionCurveKind;
    curve.identity.sourceId = SceneId(mesh.body.namespaceWord(), number);
    curve.identity.identities[0] = {SceneId(mesh.body.namespaceWord(), mesh.body.value()), true};
    curve.opacity = mesh.triangles.empty() ? 1.0 : mesh.triangles.front().material.opacity;
    curve.width = 1.4;
    curve.dashOn = 1.5;
    curve.dashOff = 3.0;
    curve.dashPhase = 0.0;
    curve.depthPolicy = 2;
    curve.samples = {{segment.start, 0.0, 0.0}, {segment.end, 1.0, (segment.end - segment.start).length()}};
    return curve;
}

}  // namespace

std::shared_ptr<RenderScene> RenderScene::withSectionPlane(SectionPlane plane) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    const double length = plane.normal.length();
    if (!(length > 1e-8)) {
        plane.mode = 0;
    } else {
        plane.normal = plane.normal / length;
    }
    scene->sectionPlane = plane;
    const bool active = plane.mode != 0 && plane.normal.length() > 1e-8;

    const bool hadSectionCurves =
        curves && std::any_of(curves->begin(), curves->end(),
                              [](const RenderCurve& curve) { return curve.identity.kind == kSectionCurveKind; });
    std::vector<RenderCurve> list;
    if (hadSectionCurves || active) {
        for (const RenderCurve& curve : *curves) {
            if (curve.identity.kind != kSectionCurveKind) list.push_back(curve);
        }
    }
    scene->sectionCaps = std::make_shared<const std::vector<RenderTriangle>>();
    scene->sectionCapBvh = nullptr;
    scene->sectionCacheRevision = 0;
    scene->sectionCachePlane = SectionPlane{};

    if (active) {
        scene->sectionCacheRevision = scene->geometryRevision;
        scene->sectionCachePlane = plane;
        std::uint64_t counter = 1;
        std::vector<RenderTriangle> caps;
        for (const RenderDocumentMesh& mesh : *scene->documentMeshes) {
            if (!planeCutsMesh(mesh, plane)) continue;
            const auto segments = sectionSegments(mesh, plane);
            auto meshCaps = sectionCapTriangles(mesh, plane, segments);
            caps.insert(caps.end(), std::make_move_iterator(meshCaps.begin()), std::make_move_iterator(meshCaps.end()));
            for (const SectionSegment& segment : segments) list.push_back(sectionCurve(mesh, segment, counter++));
        }
        scene->curves = std::make_shared<const std::vector<RenderCurve>>(std::move(list));
        if (!caps.empty()) {
            std::vector<display::DisplayBvhBox> boxes;
            boxes.reserve(caps.size());
            for (const RenderTriangle& cap : caps) boxes.push_back(renderTriangleBox(cap));
            scene->sectionCapBvh = std::make_shared<const display::DisplayTriangleBvh>(
                display::DisplayTriangleBvh::build(boxes, std::function<bool()>{}));
        }
        scene->sectionCaps = std::make_shared<const std::vector<RenderTriangle>>(std::move(caps));
    } else if (hadSectionCurves) {
        scene->curves = std::make_shared<const std::vector<RenderCurve>>(std::move(list));
    }
    return scene;
}

}  // namespace morvi::viewport
