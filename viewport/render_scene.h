#pragma once
// The immutable description of what the viewport shows. A scene is built
// once, shared by pointer to const between the user-interface thread, the
// render threads and their workers, and never changed after it is handed
// out: a change is a copy with one part replaced and a fresh revision. Large
// parts sit behind shared pointers to const, so such a copy costs the small
// fields and reference counts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

struct AutomaticSpotlightSettings;
struct RayHit;
struct SceneEntityTarget;
struct SceneRay;
struct SurfaceHit;
struct EdgeHit;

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
    // A scene over the given content with the default section, view mode
    // and highlights, fresh revisions, triangle references and hierarchies,
    // one edge curve per edge, the primitive and lamp records and the floor.
    // The lists are consumed. The reuse source lends its references and
    // hierarchies when its source meshes have the same triangle positions;
    // the refit source lends its per-body hierarchies when the triangle
    // counts match, so only their bounds are recomputed. Either may be null.
    // Throws std::runtime_error when cancel answers true (asked at the first
    // triangle of every mesh and every 4,096 triangles) and std::length_error
    // past the 32-bit triangle references.
    RenderScene(std::vector<ScenePrimitive> primitives, std::vector<Spotlight> spotlights, FloorSettings settings,
                std::vector<RenderDocumentMesh> meshes, const std::function<bool()>& cancel,
                const RenderScene* reuseSource, const RenderScene* refitSource);
    // Copies the vectors and values, shares the shared lists; the revision
    // stays (a publisher sets the fresh one).
    RenderScene(const RenderScene& other);
    RenderScene& operator=(const RenderScene& other);
    ~RenderScene();

    [[nodiscard]] bool isBodyHidden(const BodyId& body) const noexcept;

    // Recomputes `floor` from the settings and the content; only on a scene
    // nobody holds yet. With no content the rectangle is laid around the
    // spotlights when asked, else around the origin.
    void updateFloor(bool layoutFromSpotlights);

    // Publishers: each returns a copy of this scene with one part replaced
    // and what depends on it recomputed; this scene is never changed. The
    // visual ones draw a fresh revision, the mesh ones a fresh revision and
    // geometry revision, and the highlight and hidden-body ones keep the
    // revision. Arguments by value are consumed.
    [[nodiscard]] std::shared_ptr<RenderScene> withEntityHighlights(EntityHighlights highlights) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withAutomaticSpotlights(const AutomaticSpotlightSettings& settings) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withCurveMarkers(std::vector<RenderCurveMarker> markers) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withCurves(std::vector<RenderCurve> list) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withDiagnosticPrototypes(bool on) const;
    // Selected, hovered and secondary entities drawn over the model: tinted
    // faces, document edge curves and highlight curves.
    [[nodiscard]] std::shared_ptr<RenderScene> withCurveHighlights(
        const std::vector<SceneEntityTarget>& targets, const SceneEntityTarget& hover, bool drawAllEdges,
        const std::vector<SceneEntityTarget>& secondaryTargets) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withCurveHighlight(const SceneEntityTarget& target,
                                                                  const SceneEntityTarget& hover,
                                                                  bool drawAllEdges) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withFloor(FloorSettings settings) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withHiddenBodies(std::vector<BodyId> bodies) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withPrimitiveOpacities(const std::vector<double>& opacities) const;
    // Null for an index past the primitives.
    [[nodiscard]] std::shared_ptr<RenderScene> withPrimitive(std::size_t index, ScenePrimitive primitive) const;
    // The source meshes followed by the given ones, with new references,
    // hierarchies and geometry revision; highlight tinting is dropped.
    [[nodiscard]] std::shared_ptr<RenderScene> withDocumentMeshes(std::vector<RenderDocumentMesh> meshes) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withDocumentMesh(RenderDocumentMesh mesh) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withThemeColours(const Vec3& first, const Vec3& second) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withFloorSuppressed(bool suppressed, double length) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withSectionPlane(SectionPlane plane) const;
    // Null for an index past the spotlights.
    [[nodiscard]] std::shared_ptr<RenderScene> withSpotlight(std::size_t index, const Spotlight& light) const;
    [[nodiscard]] std::shared_ptr<RenderScene> withViewMode(ViewMode mode) const;

    // Picking. The face first met, not counting what a full section cuts
    // away nor (unless allowed) surfaces below opacity 0.05; a section cap
    // in front hides what lies behind it.
    [[nodiscard]] SurfaceHit surfaceHit(const SceneRay& ray, bool allowTransparent) const noexcept;
    // The edge piece nearest along the ray among those passing within
    // `radius` of it; edges a full section cuts away do not count.
    [[nodiscard]] EdgeHit nearestEdgeAlongRay(const SceneRay& ray, double radius) const noexcept;

    // Ray queries. Each writes `hit` only for a hit nearer than both
    // maxDistance and hit.distance, and says whether it wrote one.
    // Document triangles, then the model primitives; no caps, floor or
    // section.
    bool intersectRay(const SceneRay& ray, double maxDistance, RayHit& hit) const noexcept;
    // intersectRay, then the lamp fixtures.
    bool intersectRayWithFixtures(const SceneRay& ray, double maxDistance, RayHit& hit) const noexcept;
    // One model primitive; false for an index past the model primitives.
    bool intersectPrimitive(std::size_t index, const SceneRay& ray, double maxDistance, RayHit& hit) const noexcept;
    // Document triangles, caps when asked, the model primitives (or every
    // record), the floor.
    bool intersectScene(const SceneRay& ray, double maxDistance, RayHit& hit, bool allPrimitives,
                        bool caps) const noexcept;
    // intersectScene with the section presentation: what the section cuts
    // away comes back with the ghost opacity. `side` overrides the side of
    // the plane the ray starts on (+1 or -1).
    bool intersectRayClipped(const SceneRay& ray, double maxDistance, RayHit& hit, bool allPrimitives,
                             std::optional<double> side, bool caps) const noexcept;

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

// The three lights of a new document scene.
[[nodiscard]] std::vector<Spotlight> defaultSpotlights();

// A scene over the meshes with no primitives, the default lights and the
// document floor; the caller's list is left empty.
[[nodiscard]] std::shared_ptr<const RenderScene> makeDocumentScene(std::vector<RenderDocumentMesh> meshes);

// Same mesh and triangle counts and bit-equal vertex positions (a NaN never
// matches); normals, materials, edges and identities are not compared.
[[nodiscard]] bool sameTrianglePositions(const std::vector<RenderDocumentMesh>& a,
                                         const std::vector<RenderDocumentMesh>& b) noexcept;

}  // namespace morvi::viewport
