#include "document/fill/planar_region_face.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "document/regions/fill_piece_spline.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/coded_error.h"
#include "topology/features/spline_record.h"

namespace morvi::document {
namespace {

using RegionVertexMap = std::map<std::uint64_t, std::pair<topology::VertexId, geometry::Point3>>;

void checkRegionBoundaryTouch(const SketchRegionResult& regions, const SketchRegionGroup& group) {
    std::set<std::uint64_t> starts;
    auto check = [&](const SketchRegionLoop& loop) {
        for (const SketchRegionUse& use : loop.uses) {
            const SketchRegionPiece& piece = regions.pieces.at(use.piece);
            if (!starts.insert(use.forward ? piece.startVertex : piece.endVertex).second) {
                topology::raiseCodedError("fill_loop_invalid",
                                          "the region's boundary meets itself at a point where curves touch; select "
                                          "the touching regions separately or move the curves apart");
            }
        }
    };
    check(group.outer);
    for (const SketchRegionLoop& hole : group.holes) check(hole);
}

topology::EdgeId addRegionEdge(topology::BrepBuilder& builder, topology::SplineRecord record,
                               const std::pair<topology::VertexId, geometry::Point3>& from,
                               const std::pair<topology::VertexId, geometry::Point3>& to) {
    // Snapped onto the vertices, so that every edge ends exactly on them.
    record.controlPoints.front() = from.second;
    record.controlPoints.back() = to.second;
    const topology::CurveId curve = topology::addSplineRecordCurve(builder, record);
    return builder.addEdgeWithSense(curve, from.first, to.first, true);
}

topology::FaceBoundId addRegionBound(topology::BrepBuilder& builder, const SketchFeature& sketch,
                                     const SketchRegionResult& regions, const geometry::Transform3& frame,
                                     const SketchRegionLoop& loop, RegionVertexMap& vertices, bool outer) {
    auto vertexOf = [&](std::uint64_t index) -> const std::pair<topology::VertexId, geometry::Point3>& {
        auto found = vertices.find(index);
        if (found == vertices.end()) {
            const geometry::Point3 position = sketchPlanePoint(frame, regions.vertices.at(index));
            found = vertices.emplace(index, std::pair{builder.addVertex(position), position}).first;
        }
        return found->second;
    };
    std::vector<topology::EdgeUseId> uses;
    for (const SketchRegionUse& use : loop.uses) {
        const SketchRegionPiece& piece = regions.pieces.at(use.piece);
        const auto start = vertexOf(piece.startVertex);
        const auto end = vertexOf(piece.endVertex);
        if (piece.startVertex != piece.endVertex) {
            const topology::EdgeId edge =
                addRegionEdge(builder, fillPieceSpline(sketch, piece, piece.first, piece.last), start, end);
            uses.push_back(builder.addEdgeUse(edge, use.forward));
            continue;
        }
        // A closed curve on its own: two edges, split at the middle of its range.
        const double middle = (piece.first + piece.last) / 2;
        topology::SplineRecord second = fillPieceSpline(sketch, piece, middle, piece.last);
        const geometry::Point3 middlePoint = second.controlPoints.front();
        const std::pair middleVertex{builder.addVertex(middlePoint), middlePoint};
        const topology::EdgeId edgeA =
            addRegionEdge(builder, fillPieceSpline(sketch, piece, piece.first, middle), start, middleVertex);
        const topology::EdgeId edgeB = addRegionEdge(builder, std::move(second), middleVertex, end);
        if (use.forward) {
            uses.push_back(builder.addEdgeUse(edgeA, true));
            uses.push_back(builder.addEdgeUse(edgeB, true));
        } else {
            uses.push_back(builder.addEdgeUse(edgeB, false));
            uses.push_back(builder.addEdgeUse(edgeA, false));
        }
    }
    const topology::LoopId loopId = builder.addLoop(std::move(uses));
    return builder.addFaceBound(loopId, outer ? topology::FaceBoundRole::outer : topology::FaceBoundRole::inner, true);
}

}  // namespace

geometry::Point3 sketchPlanePoint(const geometry::Transform3& frame, const geometry::ParameterPoint2& point) {
    return frame.applyToPoint(geometry::Point3(point.u, point.v, 0.0));
}

topology::FaceId addPlanarRegionFace(topology::BrepBuilder& builder, const SketchFeature& sketch,
                                     const SketchRegionResult& regions, const SketchRegionGroup& group) {
    checkRegionBoundaryTouch(regions, group);
    const geometry::AxisPlacement3& plane = sketch.frame;
    const geometry::Transform3 frame = geometry::Transform3::fromAxes(
        plane.xDirection().vector(), plane.yDirection().vector(), plane.axis().vector(), plane.origin());
    RegionVertexMap vertices;
    std::vector<topology::FaceBoundId> bounds;
    bounds.push_back(addRegionBound(builder, sketch, regions, frame, group.outer, vertices, true));
    for (const SketchRegionLoop& hole : group.holes) {
        bounds.push_back(addRegionBound(builder, sketch, regions, frame, hole, vertices, false));
    }
    const topology::SurfaceId surface = builder.addPlane(plane.origin(), plane.axis(), plane.xDirection());
    return builder.addFace(surface, std::move(bounds), true);
}

}  // namespace morvi::document
