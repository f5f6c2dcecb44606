#pragma once

// The B-rep of a tapered extrusion: each region's loops become rings of
// tilted planar and conical side walls between the levels (the two ends, and
// the sketch plane when the solid spans it), closed by planar caps into one
// solid body per region. Every entity is added without a tag, in a fixed
// order of creation, so that order is the identity scheme of the result.

#include <cstdint>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/taper/taper_piece.h"
#include "topology/features/taper/taper_wall_surface.h"

namespace morvi::topology {

struct TaperWall;
struct TaperConeGap;
struct TaperConeGapEdges;

class TaperedExtrusionContext {
public:
    // `angle` is the signed taper in radians: positive narrows the solid
    // away from the sketch plane on both sides. `offsetLoop` gives a loop's
    // cross-section at the middle of a gap when a corner needs the test for
    // curvature.
    TaperedExtrusionContext(BrepBuilder& builder, const geometry::AxisPlacement3& sketchFrame, double angle,
                            const geometry::GeometryTolerance& tolerance, TaperLoopOffset offsetLoop);

    // One region as one solid body: `loops` outer first, `levelLoops[k][i]`
    // the pieces of loop i at levels[k], levels ascending.
    void addRegion(const std::vector<TaperPieceLoop>& loops,
                   const std::vector<std::vector<std::vector<TaperPiece>>>& levelLoops,
                   const std::vector<double>& levels);

    // The side walls of one loop: its vertices, ring, side edges and faces.
    // Appends the side faces to `faces` and one bottom and one top cap bound.
    // More than 512 walls: "Extrusion profile exceeds edge limits", before
    // anything of the loop is added.
    void addLoopWalls(const TaperPieceLoop& base, const std::vector<std::vector<TaperPiece>>& levelLoops,
                      const std::vector<double>& levels, bool isOuter, std::vector<FaceId>& faces,
                      std::vector<FaceBoundId>& bottomBounds, std::vector<FaceBoundId>& topBounds);

    // The wall's surface on one side of the sketch plane (+1 above, -1 below).
    [[nodiscard]] TaperWallSurface wallSurface(const TaperPieceLoop& base, const TaperWall& wall,
                                               std::int32_t side) const;

    // The model point of sketch point (x, y) at height h along the normal.
    [[nodiscard]] geometry::Point3 modelPoint(const geometry::ParameterPoint2& point, double height) const;

    // A straight edge from a to b on a line parametrised by arc length.
    EdgeId addLineEdge(const geometry::Point3& a, const geometry::Point3& b, VertexId va, VertexId vb);

private:
    // The cone of an arc wall over one gap, its angles widened to take in the
    // conic corners beside it; its p-curves when both corners are straight.
    SurfaceId addGapCone(const TaperConeGap& gap, const std::vector<geometry::Point3>& cornerSamples,
                         const std::vector<geometry::Point3>& nextCornerSamples);
    void addGapConePCurves(const TaperConeGap& gap, SurfaceId cone, const TaperConeGapEdges& edges);

    BrepBuilder& builder_;
    geometry::AxisPlacement3 frame_;
    double angle_;
    geometry::GeometryTolerance tolerance_;
    geometry::Transform3 sketchToModel_;
    geometry::Direction3 normal_;
    TaperLoopOffset offsetLoop_;
};

}  // namespace morvi::topology
