#include "document/solids/revolve_pieces.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using topology::RevolvePiece;

constexpr double kRevolvePieceQuarterTurn = std::numbers::pi / 2.0;

RevolvePiece linePiece(const SketchEntity& entity, double a, double b) {
    RevolvePiece piece;
    piece.start = sketchEntityPoint(entity, a);
    piece.end = sketchEntityPoint(entity, b);
    piece.controlPoints = {piece.start, piece.end};
    piece.knots = {0.0, 1.0};
    piece.multiplicities = {2, 2};
    piece.degree = 1;
    piece.from = 0.0;
    piece.to = 1.0;
    return piece;
}

RevolvePiece splinePiece(const SketchSplineEntity& spline, const SketchEntity& entity, double a, double b,
                         bool orientAlongLoop) {
    RevolvePiece piece;
    piece.controlPoints = spline.controls;
    piece.degree = static_cast<std::uint32_t>(spline.degree);
    for (double knot : spline.knots) {
        if (!piece.knots.empty() && knot == piece.knots.back()) {
            ++piece.multiplicities.back();
        } else {
            piece.knots.push_back(knot);
            piece.multiplicities.push_back(1);
        }
    }
    piece.from = a;
    piece.to = b;
    piece.start = sketchEntityPoint(entity, a);
    piece.end = sketchEntityPoint(entity, b);
    if (orientAlongLoop && a > b && !piece.knots.empty()) {
        const double mirror = piece.knots.front() + piece.knots.back();
        std::reverse(piece.controlPoints.begin(), piece.controlPoints.end());
        std::reverse(piece.knots.begin(), piece.knots.end());
        std::reverse(piece.multiplicities.begin(), piece.multiplicities.end());
        for (double& knot : piece.knots) knot = mirror - knot;
        piece.from = mirror - a;
        piece.to = mirror - b;
    }
    return piece;
}

// Equal parameter steps of at most a quarter turn, each an exact rational
// quadratic about the curve's centre (an ellipse's points are the affine
// image of a circle's at the same parameter).
void appendConicPieces(const SketchEntity& entity, const ParameterPoint2& centre, double circleRadius, double a,
                       double b, bool orientAlongLoop, std::vector<RevolvePiece>& pieces) {
    const int count = std::max(1, static_cast<int>(std::ceil(std::fabs(b - a) / kRevolvePieceQuarterTurn)));
    for (int i = 0; i < count; ++i) {
        const double start = a + (b - a) * i / count;
        const double end = a + (b - a) * (i + 1) / count;
        const double lo = std::min(start, end);
        const double hi = std::max(start, end);
        const double c = std::cos((hi - lo) / 2.0);
        const ParameterPoint2 mid = sketchEntityPoint(entity, (lo + hi) / 2.0);
        const ParameterPoint2 middle(centre.u + (mid.u - centre.u) / c, centre.v + (mid.v - centre.v) / c);
        RevolvePiece piece;
        piece.start = sketchEntityPoint(entity, start);
        piece.end = sketchEntityPoint(entity, end);
        if (orientAlongLoop) {
            piece.controlPoints = {piece.start, middle, piece.end};
            piece.from = 0.0;
            piece.to = 1.0;
        } else {
            piece.controlPoints = {sketchEntityPoint(entity, lo), middle, sketchEntityPoint(entity, hi)};
            piece.from = end > start ? 0.0 : 1.0;
            piece.to = end > start ? 1.0 : 0.0;
        }
        piece.weights = {1.0, c, 1.0};
        piece.knots = {0.0, 1.0};
        piece.multiplicities = {3, 3};
        piece.degree = 2;
        if (circleRadius > 0.0) {
            piece.isArc = true;
            piece.center = centre;
            piece.radius = circleRadius;
            piece.startAngle = start;
            piece.endAngle = end;
        }
        pieces.push_back(std::move(piece));
    }
}

}  // namespace

std::vector<RevolvePiece> revolvePieces(const SketchFeature& sketch, const std::vector<SketchChainMember>& members,
                                        bool orientAlongLoop) {
    std::vector<RevolvePiece> pieces;
    for (const SketchChainMember& member : members) {
        const SketchEntity* entity = sketch.findEntity(member.entity);
        if (entity == nullptr) throw std::invalid_argument("revolve_profile_missing: source entity");
        const double a = member.reversed ? member.last : member.first;
        const double b = member.reversed ? member.first : member.last;
        if (std::holds_alternative<SketchLineEntity>(*entity)) {
            pieces.push_back(linePiece(*entity, a, b));
        } else if (const auto* spline = std::get_if<SketchSplineEntity>(entity)) {
            pieces.push_back(splinePiece(*spline, *entity, a, b, orientAlongLoop));
        } else if (const auto* circle = std::get_if<SketchCircleEntity>(entity)) {
            appendConicPieces(*entity, circle->centre, circle->radius, a, b, orientAlongLoop, pieces);
        } else if (const auto* arc = std::get_if<SketchArcEntity>(entity)) {
            appendConicPieces(*entity, arc->centre, arc->radius, a, b, orientAlongLoop, pieces);
        } else if (const auto* ellipse = std::get_if<SketchEllipseEntity>(entity)) {
            appendConicPieces(*entity, ellipse->centre, 0.0, a, b, orientAlongLoop, pieces);
        } else {
            throw std::invalid_argument("revolve_profile_unsupported: point boundary");
        }
    }
    return pieces;
}

}  // namespace morvi::document
