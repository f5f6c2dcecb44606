#pragma once
// Where a section plane cuts a document mesh: the outline as segments, and
// flat cap triangles over the region the outline encloses inside the solid.
// Both come from the display triangles alone.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "viewport/render_document_mesh.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct SectionPlane;

struct SectionSegment {
    Vec3 start;
    Vec3 end;
};

// Unordered and unoriented; may hold one piece twice where two crossing
// triangles produce it. Edges of triangles lying in the plane count only on
// the boundary of that coplanar region.
[[nodiscard]] std::vector<SectionSegment> sectionSegments(const RenderDocumentMesh& mesh, const SectionPlane& plane);

// Cap triangles of one mesh, each with the plane normal, the mesh's body and
// no face; empty below three segments.
[[nodiscard]] std::vector<RenderTriangle> sectionCapTriangles(const RenderDocumentMesh& mesh,
                                                              const SectionPlane& plane,
                                                              const std::vector<SectionSegment>& segments);

// Whether a point of the plane lies inside the mesh's solid: outside on a
// face lying in the plane, otherwise by the parity of the hits of a ray cast
// off the normal. The triangle grid that speeds the ray up is built on first
// need; when it would hold more than 16 entries per triangle (long thin
// triangles across many cells) every triangle is tested instead.
class SectionCapInsideTest {
public:
    SectionCapInsideTest(const RenderDocumentMesh& mesh, const Vec3& origin, const Vec3& u, const Vec3& v,
                         const Vec3& direction, double tolerance,
                         std::vector<std::array<double, 6>> coplanarTriangles);

    [[nodiscard]] bool inside(double x, double y);

    // Entries the grid holds (0 before it is built or when it was declined).
    [[nodiscard]] std::uint64_t gridEntries() const noexcept { return gridEntryCount_; }
    [[nodiscard]] bool gridDeclined() const noexcept { return gridDeclined_; }

private:
    void buildGrid();
    [[nodiscard]] std::pair<double, double> project(const Vec3& p) const noexcept;

    const RenderDocumentMesh& mesh_;
    Vec3 origin_;
    Vec3 u_;
    Vec3 v_;
    Vec3 direction_;
    double tolerance_;
    std::vector<std::array<double, 6>> coplanar_;
    int kx_ = 0;
    int ky_ = 1;
    int kz_ = 2;
    bool gridBuilt_ = false;
    bool gridDeclined_ = false;
    double minX_ = 0.0;
    double minY_ = 0.0;
    double cell_ = 1.0;
    std::int64_t columns_ = 1;
    std::int64_t rows_ = 1;
    std::vector<std::uint32_t> cellStarts_;
    std::vector<std::uint32_t> cellTriangles_;
    std::uint64_t gridEntryCount_ = 0;
};

}  // namespace morvi::viewport
