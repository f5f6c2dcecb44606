#include "application/snapping/mesh_snap_candidates.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::application {
namespace {

SketchSnapCandidate snapAt(std::uint32_t kind, const document::EntityId& entity, const geometry::Point3& point,
                           const geometry::Transform3& toSketch, double tolerance) {
    const geometry::Point3 s = toSketch.applyToPoint(point);
    SketchSnapCandidate candidate;
    candidate.kind = kind;
    candidate.entity = entity;
    candidate.u = s.x();
    candidate.v = s.y();
    candidate.position = point;
    candidate.onPlane = std::abs(s.z()) <= tolerance;
    return candidate;
}

}  // namespace

std::vector<SketchSnapCandidate> meshSnapCandidates(const document::SketchFeature& sketch,
                                                    const std::vector<display::DisplayMesh>& meshes,
                                                    double tolerance) {
    const geometry::Transform3 toSketch = sketch.frame.toTransform().inverse();
    std::vector<SketchSnapCandidate> candidates;
    std::set<document::VertexId> vertices;
    std::map<document::EdgeId, std::size_t> edges;
    for (const display::DisplayMesh& mesh : meshes) {
        for (const display::DisplayEdgeSegment& segment : mesh.edgeSegments) {
            for (const auto& [vertex, point] : {std::pair{segment.startVertex, segment.start},
                                                std::pair{segment.endVertex, segment.end}}) {
                if (!vertex.isValid() || !vertices.insert(vertex).second) continue;
                candidates.push_back(snapAt(documentVertexSnap, document::retagged<document::EntityIdTag>(vertex),
                                            point, toSketch, tolerance));
            }
            const auto [known, added] = edges.emplace(segment.edge, candidates.size());
            const geometry::Point3 middle = segment.start + (segment.end - segment.start) * 0.5;
            if (added) {
                candidates.push_back(snapAt(documentCurveSnap, document::retagged<document::EntityIdTag>(segment.edge),
                                            middle, toSketch, tolerance));
            }
            SketchSnapCandidate& edge = candidates[known->second];
            for (const geometry::Point3& end : {segment.start, segment.end}) {
                if (std::abs(toSketch.applyToPoint(end).z()) > tolerance) edge.onPlane = false;
            }
        }
    }
    return candidates;
}

}  // namespace morvi::application
