#include <cmath>
#include <exception>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/geometry_error.h"
#include "topology/trims/face_volume_quadrature.h"
#include "topology/trims/face_volume_terms.h"

namespace morvi::topology {

namespace {

bool isStraightPiece(const geometry::AnalyticCurve& curve) {
    if (std::holds_alternative<geometry::StraightLineCurve>(curve.value())) return true;
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value()))
        return std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis());
    return false;
}

bool finiteVector(const geometry::Vector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

void addSegmentAreaVector(geometry::Vector3& accumulator, const geometry::Point3& x0, const geometry::Point3& p,
                          const geometry::Point3& q) {
    const geometry::Vector3 term = cross(p - x0, q - p);
    if (!finiteVector(term)) geometry::detail::throwNonFiniteCoordinates();
    accumulator = accumulator + term;
    if (!finiteVector(accumulator)) geometry::detail::throwNonFiniteCoordinates();
}

LoopAreaVector planarBoundVectorArea(const std::vector<CurvePiece>& pieces, const geometry::Point3& x0) {
    geometry::Vector3 area(0.0, 0.0, 0.0);
    try {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const CurvePiece& piece = pieces[i];
            const CurvePiece& next = pieces[(i + 1) % pieces.size()];
            if (piece.curve == nullptr || next.curve == nullptr) return {};
            const geometry::Point3 end = piece.curve->evaluate(piece.end).point;
            if (isStraightPiece(*piece.curve)) {
                addSegmentAreaVector(area, x0, piece.curve->evaluate(piece.start).point, end);
            } else {
                const std::vector<double> breaks = curveQuadratureBreaks(*piece.curve, piece.start, piece.end, 16);
                for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
                    const double lo = breaks[k];
                    const double hi = breaks[k + 1];
                    for (std::size_t g = 0; g < volumeGaussNodes.size(); ++g) {
                        const geometry::CurveEvaluation e = piece.curve->evaluate(std::lerp(lo, hi, volumeGaussNodes[g]));
                        const geometry::Vector3 term = cross(e.point - x0, e.derivative) * (volumeGaussWeights[g] * (hi - lo));
                        if (!finiteVector(term)) geometry::detail::throwNonFiniteCoordinates();
                        area = area + term;
                    }
                }
            }
            addSegmentAreaVector(area, x0, end, next.curve->evaluate(next.start).point);
        }
    } catch (const std::exception&) {
        return {};
    }
    const geometry::Vector3 half = area * 0.5;
    if (!finiteVector(half)) geometry::detail::throwNonFiniteCoordinates();
    return {half, true};
}

}  // namespace morvi::topology
