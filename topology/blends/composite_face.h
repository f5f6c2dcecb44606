#pragma once

// The evaluator of one side of a blended tangent chain that runs over
// several faces: each query is answered by the face whose part of the side
// covers the point, found by which side of the shared edges the point's
// foot lies on and steered by the section's edge parameter.

#include <cstddef>
#include <memory>
#include <vector>

#include "topology/blends/nearby_surface.h"

namespace morvi::geometry {
class AnalyticCurve;
}

namespace morvi::topology::edge_blend_detail {

class CompositeFace final : public SurfaceEvaluator {
public:
    struct Piece {
        const geometry::AnalyticSurface* surface = nullptr;
        // Applied to the surface's distance and normal: the face's outer side.
        double sense = 1.0;
        // Chain parameters the piece covers.
        double start = 0.0;
        double end = 0.0;
        // The edge shared with the next piece; null for the last piece.
        const geometry::AnalyticCurve* boundary = nullptr;
        // Makes the boundary offset positive on this piece's side.
        double boundarySide = 1.0;
    };

    // At least one piece. `switchParameters`: empty, or one entry per
    // boundary at least. `window` <= 0 tests every boundary.
    CompositeFace(std::vector<Piece> pieces, double tolerance, bool extend, std::vector<double> switchParameters,
                  double window);

    [[nodiscard]] double signedDistance(const geometry::Point3& point) const override;
    [[nodiscard]] geometry::Vector3 normalNear(const geometry::Point3& point) const override;
    void focusAt(double edgeParameter) const override;
    void setHint(bool pinned) const override;

    [[nodiscard]] std::size_t pieceFor(const geometry::Point3& point) const;
    // Positive on piece i's side of its boundary with piece i + 1.
    [[nodiscard]] double boundaryOffset(std::size_t i, const geometry::Point3& point) const;

private:
    [[nodiscard]] bool windowAdmits(std::size_t boundary) const;

    std::vector<Piece> pieces_;
    std::vector<std::shared_ptr<NearbySurface>> nearby_;
    std::vector<std::vector<geometry::Point3>> boundarySamples_;
    mutable std::size_t focusPiece_ = 0;
    std::vector<double> switchParameters_;
    mutable std::size_t startPiece_ = 0;
    mutable bool pinned_ = false;
    double tolerance_;
    double window_;
    mutable double focus_ = 0.0;
};

}  // namespace morvi::topology::edge_blend_detail
