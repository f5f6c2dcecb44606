// The spline constructions of a revolve. Periodic: for a full solid turn,
// every off-axis profile vertex traces a closed periodic rational circle of
// nine control points and every piece sweeps one face closed around the axis
// (pieces across the axis may become planar rings instead). Segmented: the
// turn is cut into at most four equal segments; every vertex traces one
// rational quadratic arc per segment and every piece sweeps one rational
// patch per segment, and a partial solid turn gets two planar caps.

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/revolve/revolve_build.h"
#include "topology/features/revolve/revolve_spline_nets.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

double pieceWeight(const RevolvePiece& piece, std::size_t i) { return piece.weights.empty() ? 1.0 : piece.weights[i]; }

void addSplinePCurve(BrepBuilder& builder, EdgeId edge, SurfaceId surface, double u, double v, double du, double dv,
                     const geometry::ParameterDomain& range) {
    builder.addPCurve(edge, surface,
                      geometry::ParameterLine(ParameterPoint2(u, v), geometry::ParameterVector2{du, dv}, range));
}

// A piece whose control points run against the traversal (before pieces
// were ordered along the loop) sweeps a surface whose profile direction, and
// so its normal, is reversed: the face takes the other sense, or its loop,
// which runs the other way round in the surface's parameters, would contradict
// the face and the solid would not validate.
bool sweptFaceSense(const RevolvePiece& piece, bool alongTraversal) {
    return piece.from > piece.to ? !alongTraversal : alongTraversal;
}

geometry::ParameterDomain pieceRange(const RevolvePiece& piece) {
    return {std::min(piece.from, piece.to), std::max(piece.from, piece.to)};
}

class PeriodicRevolve {
public:
    explicit PeriodicRevolve(RevolveBuild& build)
        : b_(build), n_(build.pieces.size()), planar_(n_, false), vertices_(n_), circles_(n_), edges_(n_) {}

    void run() {
        markPlanarPieces();
        addVerticesAndCircles();
        for (std::size_t j = 0; j < n_; ++j)
            if (curved(j)) edges_[j] = b_.revolvedSplineEdge(b_.pieces[j], 0.0, *vertices_[j], *vertices_[next(j)]);
        for (std::size_t j = 0; j < n_; ++j) {
            if (onAxis_[j]) continue;
            b_.stopIfCancelled();
            if (planar_[j]) {
                addPlanarFace(j);
            } else {
                addClosedSplineFace(j);
            }
        }
    }

private:
    std::size_t next(std::size_t j) const noexcept { return (j + 1) % n_; }
    bool curved(std::size_t j) const noexcept { return !onAxis_[j] && !planar_[j]; }

    void markPlanarPieces() {
        onAxis_.assign(n_, false);
        for (std::size_t j = 0; j < n_; ++j) onAxis_[j] = b_.pieceOnAxis(b_.pieces[j]);
        if (!b_.request.switches.planarFullTurnCaps) return;
        const RevolveModelFrame& f = b_.frame;
        for (std::size_t j = 0; j < n_; ++j) {
            const RevolvePiece& piece = b_.pieces[j];
            if (!piece.isLine() || onAxis_[j]) continue;
            const Vector3 run = f.rotateSketchPoint(piece.end, 0.0) - f.rotateSketchPoint(piece.start, 0.0);
            const double across = b_.request.switches.modelToleranceCaps ? b_.tol : std::max(run.length(), 1.0) * 1e-10;
            planar_[j] = std::fabs(geometry::dot(run, f.axisDirection())) <= across &&
                         std::fabs(geometry::dot(run, f.radialDirection())) > b_.tol;
        }
    }

    void addVerticesAndCircles() {
        const RevolveModelFrame& f = b_.frame;
        for (std::size_t j = 0; j < n_; ++j) {
            const ParameterPoint2& p = b_.vertexPoint(j);
            const bool onAxis = b_.onAxis(p);
            const std::size_t previous = (j + n_ - 1) % n_;
            if (onAxis && !curved(j) && !curved(previous)) continue;
            vertices_[j] = b_.builder.addVertex(onAxis ? f.axisFoot(p) : f.rotateSketchPoint(p, 0.0));
            if (onAxis) continue;
            const std::array<Point3, 9> net = fullTurnCircleNet(f, p);
            const FullTurnCircleKnots knots = fullTurnCircleKnots();
            const CurveId circle = b_.builder.addRationalBSplineCurve(
                2, std::vector<Point3>(net.begin(), net.end()), knots.values, knots.multiplicities,
                std::vector<double>(knots.weights.begin(), knots.weights.end()), true, true);
            circles_[j] = b_.builder.addEdgeWithSense(circle, *vertices_[j], *vertices_[j], true);
        }
    }

    void addPlanarFace(std::size_t j) {
        const RevolveModelFrame& f = b_.frame;
        const RevolvePiece& piece = b_.pieces[j];
        const Vector3 run = f.rotateSketchPoint(piece.end, 0.0) - f.rotateSketchPoint(piece.start, 0.0);
        const double e = (b_.request.winding > 0.0) == (geometry::dot(run, f.radialDirection()) > 0.0) ? -1.0 : 1.0;
        const SurfaceId plane =
            b_.builder.addPlane(f.axisFoot(piece.start), geometry::Direction3(f.axisDirection() * e),
                                geometry::Direction3(f.radialDirection()));
        const bool startOuter = f.radius(piece.start) > f.radius(piece.end);
        const std::size_t outer = startOuter ? j : next(j);
        const std::size_t inner = startOuter ? next(j) : j;
        const bool a = e == f.sense();
        std::vector<FaceBoundId> bounds;
        const LoopId outerLoop = b_.builder.addLoop({b_.builder.addEdgeUse(*circles_[outer], a)});
        bounds.push_back(b_.builder.addFaceBound(outerLoop, FaceBoundRole::outer, true));
        if (circles_[inner]) {
            const LoopId innerLoop = b_.builder.addLoop({b_.builder.addEdgeUse(*circles_[inner], !a)});
            bounds.push_back(b_.builder.addFaceBound(innerLoop, FaceBoundRole::inner, true));
        }
        b_.faces.push_back(b_.builder.addFace(plane, std::move(bounds), true));
    }

    void addClosedSplineFace(std::size_t j) {
        const RevolveModelFrame& f = b_.frame;
        const RevolvePiece& piece = b_.pieces[j];
        const FullTurnCircleKnots around = fullTurnCircleKnots();
        std::vector<std::vector<Point3>> net;
        std::vector<std::vector<double>> weights;
        for (std::size_t i = 0; i < piece.controlPoints.size(); ++i) {
            const std::array<Point3, 9> row = fullTurnCircleNet(f, piece.controlPoints[i]);
            net.emplace_back(row.begin(), row.end());
            std::vector<double> rowWeights;
            for (double w : around.weights) rowWeights.push_back(w * pieceWeight(piece, i));
            weights.push_back(std::move(rowWeights));
        }
        const SurfaceId surface = b_.builder.addRationalBSplineSurface(
            piece.degree, 2, std::move(net), piece.knots, piece.multiplicities, around.values, around.multiplicities,
            std::move(weights), false, true, false, true);
        const geometry::ParameterDomain range = pieceRange(piece);
        const geometry::ParameterDomain turn{0.0, 1.0};
        addSplinePCurve(b_.builder, *edges_[j], surface, 0.0, 0.0, 1.0, 0.0, range);
        addSplinePCurve(b_.builder, *edges_[j], surface, 0.0, 1.0, 1.0, 0.0, range);
        if (circles_[j]) addSplinePCurve(b_.builder, *circles_[j], surface, piece.from, 0.0, 0.0, 1.0, turn);
        if (circles_[next(j)]) addSplinePCurve(b_.builder, *circles_[next(j)], surface, piece.to, 0.0, 0.0, 1.0, turn);
        std::vector<EdgeUseId> uses;
        uses.push_back(b_.builder.addEdgeUse(*edges_[j], true));
        if (circles_[next(j)]) uses.push_back(b_.builder.addEdgeUse(*circles_[next(j)], true));
        uses.push_back(b_.builder.addEdgeUse(*edges_[j], false));
        if (circles_[j]) uses.push_back(b_.builder.addEdgeUse(*circles_[j], false));
        const LoopId loop = b_.builder.addLoop(std::move(uses));
        const bool q = (b_.request.winding > 0.0) == b_.request.reverse;
        const FaceBoundId bound = b_.builder.addFaceBound(loop, FaceBoundRole::outer, q);
        b_.faces.push_back(b_.builder.addFace(surface, {bound}, sweptFaceSense(piece, q)));
    }

    RevolveBuild& b_;
    std::size_t n_;
    std::vector<bool> onAxis_;
    std::vector<bool> planar_;
    std::vector<std::optional<VertexId>> vertices_;
    std::vector<std::optional<EdgeId>> circles_;
    std::vector<std::optional<EdgeId>> edges_;
};

class SegmentedRevolve {
public:
    explicit SegmentedRevolve(RevolveBuild& build)
        : b_(build),
          n_(build.pieces.size()),
          m_(build.segments),
          positions_(build.positions),
          vertices_(build.vertexCount),
          edges_(n_),
          arcs_(build.vertexCount) {}

    void run() {
        addVertices();
        for (std::size_t j = 0; j < b_.vertexCount; ++j) {
            if (j < n_) addPieceEdges(j);
            addVertexArcs(j);
        }
        for (std::size_t j = 0; j < n_; ++j) {
            if (b_.pieceOnAxis(b_.pieces[j])) continue;
            for (std::size_t i = 0; i < m_; ++i) {
                b_.stopIfCancelled();
                addPatch(j, i);
            }
        }
        if (b_.request.solid && !b_.request.fullTurn) {
            addCap(0);
            addCap(1);
        }
    }

private:
    std::size_t position(std::size_t k) const noexcept { return k % positions_; }

    void addVertices() {
        const RevolveModelFrame& f = b_.frame;
        for (std::size_t j = 0; j < b_.vertexCount; ++j) {
            const ParameterPoint2& p = b_.vertexPoint(j);
            if (b_.onAxis(p)) {
                vertices_[j].assign(positions_, b_.builder.addVertex(f.axisFoot(p)));
                continue;
            }
            for (std::size_t k = 0; k < positions_; ++k)
                vertices_[j].push_back(b_.builder.addVertex(f.rotateSketchPoint(p, b_.segmentAngle(k))));
        }
    }

    void addPieceEdges(std::size_t j) {
        const RevolvePiece& piece = b_.pieces[j];
        const std::size_t next = b_.nextVertex(j);
        if (b_.pieceOnAxis(piece)) {
            if (b_.request.fullTurn) return;
            const EdgeId axisEdge = b_.revolvedSplineEdge(piece, 0.0, vertices_[j][0], vertices_[next][0]);
            edges_[j].assign(positions_, axisEdge);
            return;
        }
        for (std::size_t k = 0; k < positions_; ++k)
            edges_[j].push_back(b_.revolvedSplineEdge(piece, b_.segmentAngle(k), vertices_[j][k], vertices_[next][k]));
    }

    void addVertexArcs(std::size_t j) {
        const ParameterPoint2& p = b_.vertexPoint(j);
        if (b_.onAxis(p)) return;
        for (std::size_t k = 0; k < m_; ++k) {
            const SegmentArc arc = segmentArc(b_.frame, p, b_.segmentAngle(k), b_.segmentAngle(k + 1));
            const CurveId curve =
                b_.builder.addRationalBSplineCurve(2, {arc.controls[0], arc.controls[1], arc.controls[2]}, {0.0, 1.0},
                                                   {3, 3}, {1.0, arc.middleWeight, 1.0}, false, false);
            arcs_[j].push_back(
                b_.builder.addEdgeWithSense(curve, vertices_[j][k], vertices_[j][position(k + 1)], true));
        }
    }

    void addPatch(std::size_t j, std::size_t i) {
        const RevolvePiece& piece = b_.pieces[j];
        const std::size_t next = b_.nextVertex(j);
        std::vector<std::vector<Point3>> net;
        std::vector<std::vector<double>> weights;
        for (std::size_t c = 0; c < piece.controlPoints.size(); ++c) {
            const SegmentArc arc =
                segmentArc(b_.frame, piece.controlPoints[c], b_.segmentAngle(i), b_.segmentAngle(i + 1));
            net.push_back({arc.controls[0], arc.controls[1], arc.controls[2]});
            const double w = pieceWeight(piece, c);
            weights.push_back({w, w * arc.middleWeight, w});
        }
        const SurfaceId patch =
            b_.builder.addRationalBSplineSurface(piece.degree, 2, std::move(net), piece.knots, piece.multiplicities,
                                                 {0.0, 1.0}, {3, 3}, std::move(weights), false, false, false, false);
        const geometry::ParameterDomain range = pieceRange(piece);
        const geometry::ParameterDomain across{0.0, 1.0};
        const bool startOff = !arcs_[j].empty();
        const bool endOff = !arcs_[next].empty();
        addSplinePCurve(b_.builder, edges_[j][i], patch, 0.0, 0.0, 1.0, 0.0, range);
        addSplinePCurve(b_.builder, edges_[j][position(i + 1)], patch, 0.0, 1.0, 1.0, 0.0, range);
        if (startOff) addSplinePCurve(b_.builder, arcs_[j][i], patch, piece.from, 0.0, 0.0, 1.0, across);
        if (endOff) addSplinePCurve(b_.builder, arcs_[next][i], patch, piece.to, 0.0, 0.0, 1.0, across);
        std::vector<EdgeUseId> uses;
        uses.push_back(b_.builder.addEdgeUse(edges_[j][i], true));
        if (endOff) uses.push_back(b_.builder.addEdgeUse(arcs_[next][i], true));
        uses.push_back(b_.builder.addEdgeUse(edges_[j][position(i + 1)], false));
        if (startOff) uses.push_back(b_.builder.addEdgeUse(arcs_[j][i], false));
        const LoopId loop = b_.builder.addLoop(std::move(uses));
        const bool q = (b_.request.winding > 0.0) == b_.request.reverse;
        const FaceBoundId bound = b_.builder.addFaceBound(loop, FaceBoundRole::outer, q);
        b_.faces.push_back(b_.builder.addFace(patch, {bound}, sweptFaceSense(piece, q)));
    }

    // Cap 0 at angle 0 (position 0), cap 1 at the end angle (position m).
    void addCap(int i) {
        const RevolveModelFrame& f = b_.frame;
        const bool reverse = b_.request.reverse;
        const double theta = i == 0 ? 0.0 : b_.segmentAngle(m_);
        const Vector3& radial = f.radialDirection();
        const Vector3 turned = radial * std::cos(theta) + geometry::cross(f.axisDirection(), radial) * std::sin(theta);
        const double flip = (i == 0) == reverse ? 1.0 : -1.0;
        const geometry::Direction3 normal(geometry::cross(f.axisDirection(), turned) * flip);
        const bool y = (i == 1) != reverse;
        const bool w = b_.request.winding < 0.0;
        const std::size_t at = i == 0 ? 0 : m_;
        std::vector<EdgeUseId> uses;
        for (std::size_t k = 0; k < n_; ++k) {
            const std::size_t index = y == w ? k : n_ - 1 - k;
            uses.push_back(b_.builder.addEdgeUse(edges_[index][at], y == w));
        }
        const LoopId loop = b_.builder.addLoop(std::move(uses));
        const FaceBoundId bound = b_.builder.addFaceBound(loop, FaceBoundRole::outer, true);
        const SurfaceId plane = b_.builder.addPlane(f.axisOrigin(), normal, geometry::Direction3(turned));
        b_.faces.push_back(b_.builder.addFace(plane, {bound}, true));
    }

    RevolveBuild& b_;
    std::size_t n_;
    std::size_t m_;
    std::size_t positions_;
    std::vector<std::vector<VertexId>> vertices_;  // per profile vertex, per position
    std::vector<std::vector<EdgeId>> edges_;       // per piece, per position
    std::vector<std::vector<EdgeId>> arcs_;        // per profile vertex off the axis, per segment
};

}  // namespace

void addPeriodicRevolveFaces(RevolveBuild& build) { PeriodicRevolve(build).run(); }

void addSegmentedRevolveFaces(RevolveBuild& build) { SegmentedRevolve(build).run(); }

}  // namespace morvi::topology
