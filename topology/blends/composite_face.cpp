#include "topology/blends/composite_face.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "topology/blends/blend_directions.h"

namespace morvi::topology::edge_blend_detail {

namespace {

constexpr int boundarySampleIntervals = 256;

std::vector<geometry::Point3> splineBoundarySamples(const geometry::AnalyticCurve* boundary) {
    if (boundary == nullptr || !std::holds_alternative<geometry::BSplineCurve>(boundary->value())) return {};
    const geometry::ParameterDomain domain = boundary->domain();
    std::vector<geometry::Point3> samples;
    samples.reserve(boundarySampleIntervals + 1);
    for (int i = 0; i <= boundarySampleIntervals; ++i) {
        const double t = i == boundarySampleIntervals
                             ? domain.upper
                             : domain.lower + (domain.upper - domain.lower) * (double(i) / boundarySampleIntervals);
        samples.push_back(boundary->evaluate(t).point);
    }
    return samples;
}

}  // namespace

CompositeFace::CompositeFace(std::vector<Piece> pieces, double tolerance, bool extend,
                             std::vector<double> switchParameters, double window)
    : pieces_(std::move(pieces)), switchParameters_(std::move(switchParameters)), tolerance_(tolerance), window_(window) {
    if (pieces_.empty()) throw std::invalid_argument("A composite face needs at least one piece");
    for (const Piece& piece : pieces_) {
        nearby_.push_back(std::make_shared<NearbySurface>(piece.surface, extend));
        boundarySamples_.push_back(splineBoundarySamples(piece.boundary));
    }
}

void CompositeFace::focusAt(double edgeParameter) const {
    focus_ = edgeParameter;
    focusPiece_ = pieces_.size() - 1;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (edgeParameter <= pieces_[i].end) {
            focusPiece_ = i;
            break;
        }
    }
    startPiece_ = focusPiece_;
    if (switchParameters_.empty()) return;
    startPiece_ = pieces_.size() - 1;
    for (std::size_t j = 0; j < switchParameters_.size() && j < pieces_.size(); ++j) {
        if (edgeParameter <= switchParameters_[j]) {
            startPiece_ = j;
            break;
        }
    }
}

void CompositeFace::setHint(bool pinned) const { pinned_ = pinned; }

bool CompositeFace::windowAdmits(std::size_t boundary) const {
    if (window_ <= 0) return true;
    const double end = pieces_[boundary].end;
    const double other = boundary < switchParameters_.size() ? switchParameters_[boundary] : end;
    const double lo = std::min(end, other);
    const double hi = std::max(end, other);
    return focus_ >= lo - window_ && focus_ <= hi + window_;
}

double CompositeFace::boundaryOffset(std::size_t i, const geometry::Point3& point) const {
    const Piece& piece = pieces_[i];
    const geometry::Vector3 n = nearby_[i]->normalNear(point);
    const double s = nearby_[i]->signedDistance(point);
    const geometry::Point3 foot = point - n * s;
    const geometry::ParameterDomain domain = piece.boundary->domain();
    const double t = std::clamp(curveParameterOf(piece.boundary, foot, boundarySamples_[i]), domain.lower, domain.upper);
    const geometry::CurveEvaluation c = piece.boundary->evaluate(t);
    const geometry::Vector3 w = blendDirection(geometry::cross(n * piece.sense, c.derivative));
    return piece.boundarySide * geometry::dot(w, foot - c.point);
}

std::size_t CompositeFace::pieceFor(const geometry::Point3& point) const {
    if (pinned_) return focusPiece_;
    std::size_t r = startPiece_;
    for (std::size_t step = 0; step <= pieces_.size(); ++step) {
        if (r + 1 < pieces_.size() && pieces_[r].boundary != nullptr && windowAdmits(r) &&
            boundaryOffset(r, point) < -tolerance_) {
            ++r;
            continue;
        }
        if (r == 0 || pieces_[r - 1].boundary == nullptr || !windowAdmits(r - 1)) break;
        if (!(boundaryOffset(r - 1, point) > tolerance_)) break;
        --r;
    }
    return r;
}

double CompositeFace::signedDistance(const geometry::Point3& point) const {
    const std::size_t i = pieceFor(point);
    return geometry::checkedValue(nearby_[i]->signedDistance(point) * pieces_[i].sense);
}

geometry::Vector3 CompositeFace::normalNear(const geometry::Point3& point) const {
    const std::size_t i = pieceFor(point);
    return nearby_[i]->normalNear(point) * pieces_[i].sense;
}

}  // namespace morvi::topology::edge_blend_detail
