#pragma once
// The immutable description of what the viewport shows. A scene is built
// once, shared by pointer to const between the user-interface thread, the
// render threads and their workers, and never changed after it is handed
// out: a change is a copy with one part replaced and a fresh revision. Large
// parts sit behind shared pointers to const, so such a copy costs the small
// fields and reference counts.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "viewport/render_curve.h"
#include "viewport/render_document_mesh.h"
#include "viewport/scene_identity.h"
#include "viewport/scene_primitive.h"
#include "viewport/section_plane.h"
#include "viewport/spotlight.h"
#include "viewport/view_mode.h"
#include "viewport/workspace_floor.h"

namespace morvi::display {
struct DisplayTriangleBvh;
}

namespace morvi::viewport {

// Each list sorted by the first, then the second identity word, unique.
struct EntityHighlights {
    std::vector<FaceId> faces;
    std::vector<EdgeId> edges;
    std::vector<BodyId> bodies;
};

// The next value of the one process-wide revision counter: the first call
// gives 1, and no two calls from any threads give the same value.
[[nodiscard]] std::uint64_t nextSceneRevision() noexcept;

struct RenderScene {
    // Every shared list present and empty, the defaults of every record,
    // revision 0.
    RenderScene();
    // Copies the vectors and values, shares the shared lists; the revision
    // stays (a publisher sets the fresh one).
    RenderScene(const RenderScene& other);
    RenderScene& operator=(const RenderScene& other);
    ~RenderScene();

    [[nodiscard]] bool isBodyHidden(const BodyId& body) const noexcept;

    std::vector<ScenePrimitive> primitives;
    std::vector<RenderPrimitive> primitiveRecords;
    // Six records (the lamp fixture) per spotlight, in spotlight order.
    std::vector<RenderPrimitive> spotlightRecords;
    std::vector<RenderPrimitive> fixtureRecords;
    std::shared_ptr<const std::vector<RenderCurve>> curves;
    std::shared_ptr<const std::vector<RenderCurveMarker>> curveMarkers;
    std::shared_ptr<const std::vector<RenderTriangle>> sectionCaps;
    // Null when there are no caps.
    std::shared_ptr<const display::DisplayTriangleBvh> sectionCapBvh;
    ViewMode viewMode = 1;
    SectionPlane sectionPlane;
    // primitiveRecords, then spotlightRecords, then fixtureRecords.
    std::vector<RenderPrimitive> renderPrimitives;
    // The head of renderPrimitives that is model geometry; the rest are
    // fixtures.
    std::uint64_t modelPrimitiveCount = 0;
    std::vector<Spotlight> spotlights;
    std::shared_ptr<const std::vector<RenderDocumentMesh>> sourceMeshes;
    // What is drawn and picked: sourceMeshes until a publisher recolours.
    std::shared_ptr<const std::vector<RenderDocumentMesh>> documentMeshes;
    // (mesh index, triangle index) of every document triangle in document
    // order; primitive i of documentBvh is entry i.
    std::shared_ptr<std::vector<std::pair<std::uint32_t, std::uint32_t>>> triangleRefs;
    std::shared_ptr<const display::DisplayTriangleBvh> documentBvh;
    // One per document mesh, or null (see the scene construction).
    std::shared_ptr<std::vector<display::DisplayTriangleBvh>> bodyBvhs;
    FloorSettings floorSettings;
    WorkspaceFloor floor;
    // Changes only when the document triangles (positions or colours) do.
    std::uint64_t geometryRevision = 0;
    std::vector<FaceId> highlightedFaces;
    EntityHighlights entityHighlights;
    // The geometryRevision the caps and section curves were built for; 0
    // when none were.
    std::uint64_t sectionCacheRevision = 0;
    SectionPlane sectionCachePlane;
    std::uint64_t revision = 0;
    // Presentation display: no floor, theme colours on presentation
    // surfaces and themed curves.
    bool floorSuppressed = false;
    // Finite and positive.
    double referenceLength = 1.0;
    // Sorted and unique.
    std::shared_ptr<const std::vector<BodyId>> hiddenBodies;
};

// A scene showing the given meshes with a fresh revision and the floor of a
// document scene. The full construction (triangle references, hierarchies,
// edge curves, the floor disc) replaces it.
[[nodiscard]] std::shared_ptr<const RenderScene> makeDocumentScene(std::vector<RenderDocumentMesh> meshes);

}  // namespace morvi::viewport
