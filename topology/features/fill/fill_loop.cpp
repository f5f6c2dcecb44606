#include "topology/features/fill/fill_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/transform3.h"
#include "topology/features/coded_error.h"

namespace morvi::topology {
namespace {

SplineRecord fillLinePiece(const geometry::StraightLineCurve& line, double from, double to,
                           const geometry::Transform3& placement) {
    SplineRecord piece;
    piece.degree = 1;
    piece.controlPoints = {placement.applyToPoint(line.evaluate(from).point),
                           placement.applyToPoint(line.evaluate(to).point)};
    piece.knots = {0.0, 0.0, 1.0, 1.0};
    return piece;
}

// One rational quadratic arc per quarter turn or less: the middle control
// point lies where the tangents at the arc's ends meet.
template <class Conic>
std::vector<SplineRecord> fillConicPieces(const Conic& conic, double from, double to,
                                          const geometry::Transform3& placement) {
    double count = std::ceil((to - from) / (std::numbers::pi / 2) - 1e-9);
    if (!(count >= 2)) count = 1;
    const auto n = static_cast<std::size_t>(count);
    const geometry::Point3 centre = conic.placement().origin();
    std::vector<SplineRecord> pieces;
    for (std::size_t k = 0; k < n; ++k) {
        const double a = std::lerp(from, to, static_cast<double>(k) / count);
        const double b = std::lerp(from, to, static_cast<double>(k + 1) / count);
        const double c = std::cos((b - a) / 2);
        const geometry::Point3 middle = centre + (conic.evaluateAtAngle((a + b) / 2).point - centre) / c;
        SplineRecord piece;
        piece.degree = 2;
        piece.controlPoints = {placement.applyToPoint(conic.evaluateAtAngle(a).point), placement.applyToPoint(middle),
                               placement.applyToPoint(conic.evaluateAtAngle(b).point)};
        piece.weights = {1.0, c, 1.0};
        piece.knots = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

SplineRecord fillSplinePiece(const geometry::BSplineCurve& spline, const std::vector<double>* weights, double from,
                             double to, const geometry::Transform3& placement) {
    SplineRecord piece;
    piece.degree = spline.degree();
    for (const geometry::Point3& point : spline.controlPoints()) piece.controlPoints.push_back(placement.applyToPoint(point));
    if (weights != nullptr) piece.weights = *weights;
    piece.knots = spline.knots();
    if (from > piece.knots.front() || piece.knots.back() > to) return splineRecordSegment(std::move(piece), from, to);
    return piece;
}

[[noreturn]] void refusePeriodicFillEdge() {
    raiseCodedError("fill_edge_unsupported", "a periodic spline edge cannot bound a fill");
}

std::vector<SplineRecord> fillBasisPieces(const geometry::TrimmedCurveBasis& basis, double from, double to,
                                          const geometry::Transform3& placement) {
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&basis)) {
        return {fillLinePiece(*line, from, to, placement)};
    }
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&basis)) {
        return fillConicPieces(*circle, from, to, placement);
    }
    if (const auto* ellipse = std::get_if<geometry::EllipticalCurve>(&basis)) {
        return fillConicPieces(*ellipse, from, to, placement);
    }
    const auto& spline = std::get<geometry::BSplineCurve>(basis);
    if (spline.periodic()) refusePeriodicFillEdge();
    return {fillSplinePiece(spline, nullptr, from, to, placement)};
}

[[noreturn]] void refuseOpenFillLoop() { raiseCodedError("fill_loop_invalid", "the edges do not form one closed loop"); }

std::vector<SplineRecord> reversedFillPieces(std::vector<SplineRecord> pieces) {
    std::reverse(pieces.begin(), pieces.end());
    for (SplineRecord& piece : pieces) piece = reversedSplineRecord(std::move(piece));
    return pieces;
}

}  // namespace

std::vector<SplineRecord> edgeCurvePieces(const geometry::AnalyticCurve& curve, double from, double to,
                                          const geometry::Transform3& placement) {
    const geometry::AnalyticCurveVariant& value = curve.value();
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&value)) {
        // Taken as the open curve its knots describe, whatever its periodic flag says.
        return {fillSplinePiece(rational->base(), &rational->weights(), from, to, placement)};
    }
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&value)) {
        if (!trimmed->sameSense()) raiseCodedError("fill_edge_unsupported", "an edge's curve cannot bound a fill");
        return fillBasisPieces(trimmed->basis(), from, to, placement);
    }
    return std::visit(
        [&](const auto& kind) -> std::vector<SplineRecord> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_constructible_v<geometry::TrimmedCurveBasis, Kind>) {
                return fillBasisPieces(geometry::TrimmedCurveBasis(kind), from, to, placement);
            } else {
                return {};
            }
        },
        value);
}

std::vector<SplineRecord> fillLoopFromEdges(const std::vector<FillEdgeRef>& edges, double linearTolerance) {
    if (edges.empty() || edges.size() > 256) {
        raiseCodedError("fill_loop_invalid", "choose one to 256 edges forming a closed loop");
    }
    std::vector<std::vector<SplineRecord>> edgePieces;
    std::size_t pieceCount = 0;
    for (const FillEdgeRef& edge : edges) {
        if (edge.curve == nullptr) raiseCodedError("fill_loop_invalid", "choose one to 256 edges forming a closed loop");
        const geometry::ParameterDomain domain = edge.curve->domain();
        std::vector<SplineRecord> pieces = edgeCurvePieces(*edge.curve, domain.lower, domain.upper, edge.placement);
        if (!edge.sameSense) pieces = reversedFillPieces(std::move(pieces));
        pieceCount += pieces.size();
        edgePieces.push_back(std::move(pieces));
    }
    // Arcs become up to four pieces each: an edge set whose loop the face
    // could not take is refused here, naming the limit it breaks.
    if (pieceCount > maxFillLoopPieces) raiseCodedError("fill_loop_invalid", "the loop has more than 256 pieces");

    const std::size_t n = edges.size();
    std::vector<geometry::Point3> ends;  // start, end of each edge
    for (const auto& pieces : edgePieces) {
        ends.push_back(pieces.front().controlPoints.front());
        ends.push_back(pieces.back().controlPoints.back());
    }
    double extent = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (const geometry::Point3& other : ends) extent = std::max(extent, (other - ends[2 * i]).length());
    }
    const double merge = std::max(linearTolerance, 1e-9 * extent);
    std::vector<geometry::Point3> vertices;
    std::vector<std::size_t> endVertex;
    for (const geometry::Point3& end : ends) {
        std::size_t found = vertices.size();
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            if ((end - vertices[v]).length() <= merge) {
                found = v;
                break;
            }
        }
        if (found == vertices.size()) vertices.push_back(end);
        endVertex.push_back(found);
    }
    std::vector<std::vector<std::size_t>> vertexEnds(vertices.size());
    for (std::size_t e = 0; e < endVertex.size(); ++e) vertexEnds[endVertex[e]].push_back(e);
    for (const auto& atVertex : vertexEnds) {
        if (atVertex.size() != 2) refuseOpenFillLoop();
    }

    std::vector<SplineRecord> loop;
    std::vector<bool> visited(n, false);
    std::size_t edge = 0;
    std::size_t standing = endVertex[0];
    for (std::size_t walked = 0; walked < n; ++walked) {
        visited[edge] = true;
        const bool forward = endVertex[2 * edge] == standing;
        const auto& pieces = edgePieces[edge];
        if (forward) {
            loop.insert(loop.end(), pieces.begin(), pieces.end());
        } else {
            const auto reversed = reversedFillPieces(pieces);
            loop.insert(loop.end(), reversed.begin(), reversed.end());
        }
        standing = endVertex[forward ? 2 * edge + 1 : 2 * edge];
        if (walked + 1 == n) break;
        std::size_t next = n;
        for (std::size_t end : vertexEnds[standing]) {
            if (!visited[end / 2]) next = end / 2;
        }
        if (next == n) refuseOpenFillLoop();
        edge = next;
    }
    if (standing != endVertex[0]) refuseOpenFillLoop();

    if (loop.size() == 1) {
        const SplineRecord whole = loop.front();
        const double middle = (whole.knots.front() + whole.knots.back()) / 2;
        loop = {splineRecordSegment(whole, whole.knots.front(), middle),
                splineRecordSegment(whole, middle, whole.knots.back())};
    }
    for (std::size_t i = 0; i < loop.size(); ++i) {
        loop[i].controlPoints.back() = loop[(i + 1) % loop.size()].controlPoints.front();
    }
    return loop;
}

}  // namespace morvi::topology
