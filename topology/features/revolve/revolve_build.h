#pragma once

// The state one revolve construction shares between its steps: the builder,
// the request, the model frame, the angular segments and the faces made so
// far, with the edge builder that every construction uses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "topology/brep/brep_builder.h"
#include "topology/features/revolve/revolve_frame.h"
#include "topology/features/revolve/revolved_body.h"

namespace morvi::topology {

class RevolveBuild {
public:
    RevolveBuild(BrepBuilder& builder, const RevolvedBodyRequest& request);

    BrepBuilder& builder;
    const RevolvedBodyRequest& request;
    const std::vector<RevolvePiece>& pieces;
    RevolveModelFrame frame;
    double tol;
    std::size_t segments;   // m: steps of at most a quarter turn
    std::size_t positions;  // m for a full turn, m + 1 for a partial one
    std::size_t vertexCount;
    std::vector<FaceId> faces;

    // Vertex k: the start of piece k, or for an open chain vertex N the end
    // of the last piece.
    [[nodiscard]] const geometry::ParameterPoint2& vertexPoint(std::size_t k) const;
    // The end vertex of piece j.
    [[nodiscard]] std::size_t nextVertex(std::size_t j) const noexcept;
    [[nodiscard]] bool onAxis(const geometry::ParameterPoint2& p) const noexcept;
    [[nodiscard]] bool pieceOnAxis(const RevolvePiece& piece) const;
    // E: 2 pi for a full turn, else the turn.
    [[nodiscard]] double extent() const noexcept;
    // The rotation angle of the end position, c times the turn.
    [[nodiscard]] double endAngle() const noexcept;
    // theta_k = k (c turn) / m.
    [[nodiscard]] double segmentAngle(std::size_t k) const noexcept;

    void stopIfCancelled() const;

    // The piece as a (rational) B-spline edge turned by theta between two
    // vertices; a spline whose range is part of its knot range is trimmed
    // ("revolve_rational_trim_unsupported" for a rational one).
    EdgeId revolvedSplineEdge(const RevolvePiece& piece, double theta, VertexId start, VertexId end);
};

// The face each piece sweeps in the analytic construction.
enum class RevolveFaceClass : std::uint8_t {
    none = 0,  // the piece lies on the axis
    plane = 1,
    cylinder = 2,
    cone = 3,
    sphere = 4,
    torus = 5,
    revolution = 6,
};

// A class per piece, or none when a piece fits no elementary face and
// `revolutionSurfaces` is off.
[[nodiscard]] std::optional<std::vector<RevolveFaceClass>> classifyRevolvePieces(
    const std::vector<RevolvePiece>& pieces, const RevolveModelFrame& frame, double tol, bool revolutionSurfaces);

void addAnalyticRevolveFaces(RevolveBuild& build, const std::vector<RevolveFaceClass>& classes);
void addPeriodicRevolveFaces(RevolveBuild& build);
void addSegmentedRevolveFaces(RevolveBuild& build);

}  // namespace morvi::topology
