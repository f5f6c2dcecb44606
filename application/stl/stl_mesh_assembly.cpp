// One display mesh (vertices repeated along every face border) becomes one
// welded, measured and outward STL body mesh.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "application/stl/stl_export_service.h"
#include "application/stl/stl_mesh.h"
#include "application/stl/stl_vertex_key.h"
#include "display/tessellation/display_mesh.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/point3.h"

namespace morvi::application {
namespace {

void addStatistics(StlMeshStatistics& total, const StlMeshStatistics& body) {
    total.bodies += body.bodies;
    total.vertices += body.vertices;
    total.triangles += body.triangles;
    total.openEdges += body.openEdges;
    total.nonManifoldEdges += body.nonManifoldEdges;
    total.inconsistentEdges += body.inconsistentEdges;
    total.volume += body.volume;
    if (body.bounds.isEmpty()) return;
    total.bounds.include(body.bounds.minimum());
    total.bounds.include(body.bounds.maximum());
}

}  // namespace

StlBodyMesh StlExportService::assembleBodyMesh(const display::DisplayMesh& mesh, StlMeshStatistics& statistics,
                                               double crackTolerance) {
    StlBodyMesh body;
    std::vector<std::uint32_t> remap;
    remap.reserve(mesh.vertices.size());
    {
        std::unordered_map<StlVertexKey, std::uint32_t, StlVertexKeyHash> joined;
        joined.reserve(mesh.vertices.size());
        for (const display::DisplayVertex& vertex : mesh.vertices) {
            const geometry::Point3& p = vertex.position;
            const auto next = static_cast<std::uint32_t>(body.vertices.size());
            const auto [entry, added] = joined.try_emplace(StlVertexKey::of(p.x(), p.y(), p.z()), next);
            if (added) body.vertices.push_back(p);
            remap.push_back(entry->second);
        }
    }

    body.triangles.reserve(mesh.triangles.size());
    const std::size_t vertexCount = remap.size();
    for (const display::DisplayTriangle& triangle : mesh.triangles) {
        if (triangle.a >= vertexCount || triangle.b >= vertexCount || triangle.c >= vertexCount)
            throw std::invalid_argument("STL tessellation triangle references a missing vertex");
        const StlTriangle mapped{remap[triangle.a], remap[triangle.b], remap[triangle.c]};
        if (mapped.a == mapped.b || mapped.b == mapped.c || mapped.c == mapped.a) {
            ++statistics.degenerateTriangles;
            continue;
        }
        body.triangles.push_back(mapped);
    }

    if (crackTolerance > 0.0) statistics.repairedCracks += closeCracks(body, crackTolerance);

    StlMeshStatistics measured;
    measureMesh(body, measured);
    if (measured.openEdges == 0 && measured.nonManifoldEdges == 0 && measured.inconsistentEdges == 0 &&
        measured.volume < 0.0) {
        for (StlTriangle& triangle : body.triangles) std::swap(triangle.b, triangle.c);
        ++statistics.reversedBodies;
        measured.volume = -measured.volume;
    }
    addStatistics(statistics, measured);
    return body;
}

void StlExportService::measureMesh(const StlBodyMesh& mesh, StlMeshStatistics& statistics) {
    // Each use: its undirected key and whether it runs from the smaller index
    // to the larger; sorted by key, then by that flag.
    std::vector<std::pair<std::uint64_t, bool>> uses;
    uses.reserve(3 * mesh.triangles.size());
    double sixVolume = 0.0;
    for (const StlTriangle& triangle : mesh.triangles) {
        const std::uint32_t corners[3] = {triangle.a, triangle.b, triangle.c};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t from = corners[k], to = corners[(k + 1) % 3];
            uses.emplace_back(stlEdgeKey(from, to), from < to);
        }
        const geometry::Point3& p0 = mesh.vertices[triangle.a];
        const geometry::Point3& p1 = mesh.vertices[triangle.b];
        const geometry::Point3& p2 = mesh.vertices[triangle.c];
        const double cx = p1.y() * p2.z() - p1.z() * p2.y();
        const double cy = p1.z() * p2.x() - p1.x() * p2.z();
        const double cz = p1.x() * p2.y() - p1.y() * p2.x();
        sixVolume = geometry::checkedValue(sixVolume + p0.x() * cx + p0.y() * cy + p0.z() * cz);
    }
    std::sort(uses.begin(), uses.end());

    std::uint64_t open = 0, nonManifold = 0, inconsistent = 0;
    for (std::size_t run = 0; run < uses.size();) {
        std::size_t end = run + 1;
        while (end < uses.size() && uses[end].first == uses[run].first) ++end;
        const std::size_t count = end - run;
        if (count == 1) {
            ++open;
        } else if (count > 2) {
            ++nonManifold;
        } else if (uses[run].second == uses[run + 1].second) {
            ++inconsistent;
        }
        run = end;
    }

    geometry::BoundingBox3 bounds;
    for (const geometry::Point3& vertex : mesh.vertices) bounds.include(vertex);

    statistics.bodies += 1;
    statistics.vertices += mesh.vertices.size();
    statistics.triangles += mesh.triangles.size();
    statistics.openEdges += open;
    statistics.nonManifoldEdges += nonManifold;
    statistics.inconsistentEdges += inconsistent;
    statistics.volume += sixVolume / 6.0;
    if (bounds.isEmpty()) return;
    statistics.bounds.include(bounds.minimum());
    statistics.bounds.include(bounds.maximum());
}

}  // namespace morvi::application
