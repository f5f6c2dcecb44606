#include "topology/blends/meeting_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/cubic_chain.h"
#include "topology/blends/nearby_surface.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr int meetingNewtonSteps = 60;
constexpr std::size_t meetingPieceLimit = 4096;

[[noreturn]] void throwCannotMeet() {
    throwBlendFailure(unsupportedVertexCode, "The end face cannot be continued to meet the blend.");
}

struct MeetingPiece {
    double W;
    double X;
    Point3 P0, P1, P2, P3;
};

struct MeetingInterval {
    double W;
    double X;
};

Point3 cubicPoint(const MeetingPiece& piece, double p) {
    const double q = 1 - p;
    const Vector3 r = geometry::toVector(piece.P0) * (q * q * q) + geometry::toVector(piece.P1) * (3 * q * q * p) +
                      geometry::toVector(piece.P2) * (3 * q * p * p) + geometry::toVector(piece.P3) * (p * p * p);
    return {r.x(), r.y(), r.z()};
}

Vector3 cubicSlope(const MeetingPiece& piece, double p) {
    const double q = 1 - p;
    return (piece.P1 - piece.P0) * (3 * q * q) + (piece.P2 - piece.P1) * (6 * q * p) + (piece.P3 - piece.P2) * (3 * p * p);
}

// Points of the meeting line solved in planes across the chord.
class MeetingTracer {
public:
    MeetingTracer(const SurfaceEvaluator& first, const SurfaceEvaluator& second, const Point3& start, const Point3& end,
                  double tolerance, double angle)
        : first_(first), second_(second), start_(start), end_(end), chord_(end - start), tolerance_(tolerance) {
        length_ = chord_.length();
        if (!(length_ > 0.1 * tolerance)) throwCannotMeet();
        const Vector3 d = chord_ / length_;
        const Vector3 auxiliary = std::abs(d.x()) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        e1_ = blendDirection(geometry::cross(d, auxiliary));
        e2_ = geometry::cross(d, e1_);
        angleSine_ = std::sin(angle);
        sampleTolerance_ = 0.1 * tolerance;
    }

    Point3 pointAt(double s) const {
        if (s <= 0) return start_;
        if (s >= 1) return end_;
        Point3 x = start_ + chord_ * s;
        const double stepTolerance = std::max(length_, 1.0) * 1e-14;
        for (int step = 0; step < meetingNewtonSteps; ++step) {
            const double dA = first_.signedDistance(x);
            const double dB = second_.signedDistance(x);
            const Vector3 nA = first_.normalNear(x);
            const Vector3 nB = second_.normalNear(x);
            const std::optional<Vector3> delta = planeNewtonStep(nA, dA, nB, dB, e1_, e2_, 1e-10);
            if (!delta || delta->length() > length_) throwCannotMeet();
            x = x + *delta;
            if (delta->length() <= stepTolerance) break;
        }
        const double limit = 0.01 * sampleTolerance_;
        if (!(std::abs(first_.signedDistance(x)) <= limit && std::abs(second_.signedDistance(x)) <= limit))
            throwCannotMeet();
        return x;
    }

    const Point3& cached(double s) {
        const auto found = cache_.lower_bound(s);
        if (found != cache_.end() && found->first == s) return found->second;
        return cache_.emplace_hint(found, s, pointAt(s))->second;
    }

    Vector3 slopeAt(double a, double direction, double h) {
        const Point3 here = cached(a);
        const Point3 near = pointAt(a + direction * h);
        const Point3 far = pointAt(a + 2 * direction * h);
        return ((near - here) * 4.0 - (far - here)) * (direction / (2 * h));
    }

    std::vector<MeetingPiece> fit() {
        std::vector<MeetingInterval> stack{{0.5, 1.0}, {0.0, 0.5}};
        std::vector<MeetingPiece> pieces;
        while (!stack.empty()) {
            const MeetingInterval interval = stack.back();
            stack.pop_back();
            const double width = interval.X - interval.W;
            if (width < 1e-6 || pieces.size() > meetingPieceLimit) throwCannotMeet();
            const double h = std::min(0.125 * width, 1e-4);
            const Point3 a = cached(interval.W);
            const Point3 b = cached(interval.X);
            const Vector3 da = slopeAt(interval.W, 1.0, h);
            const Vector3 db = slopeAt(interval.X, -1.0, h);
            const MeetingPiece piece{interval.W, interval.X, a, a + da * (width / 3), b - db * (width / 3), b};
            if (passes(piece)) {
                pieces.push_back(piece);
                continue;
            }
            const double m = (interval.W + interval.X) * 0.5;
            stack.push_back({m, interval.X});
            stack.push_back({interval.W, m});
        }
        return pieces;
    }

private:
    bool passes(const MeetingPiece& piece) const {
        const double tau = spanAngleTolerance((piece.P3 - piece.P0).length(), tolerance_, angleSine_);
        for (const double p : {0.25, 0.5, 0.75}) {
            const Point3 q = pointAt(piece.W + (piece.X - piece.W) * p);
            if ((cubicPoint(piece, p) - q).length() > sampleTolerance_) return false;
            const Vector3 t = blendDirection(geometry::cross(first_.normalNear(q), second_.normalNear(q)));
            const Vector3 g = blendDirection(cubicSlope(piece, p));
            if (geometry::cross(t, g).length() > tau) return false;
        }
        return true;
    }

    const SurfaceEvaluator& first_;
    const SurfaceEvaluator& second_;
    Point3 start_;
    Point3 end_;
    Vector3 chord_;
    double tolerance_;
    double length_ = 0.0;
    Vector3 e1_{0, 0, 0};
    Vector3 e2_{0, 0, 0};
    double angleSine_ = 0.0;
    double sampleTolerance_ = 0.0;
    std::map<double, Point3> cache_;
};

}  // namespace

geometry::AnalyticCurve meetingCurve(const SurfaceEvaluator& first, const SurfaceEvaluator& second, const Point3& start,
                                     const Point3& end, double tolerance, double angle, geometry::CurveId id) {
    MeetingTracer tracer(first, second, start, end, tolerance, angle);
    const std::vector<MeetingPiece> pieces = tracer.fit();
    std::vector<Point3> points{pieces.front().P0};
    std::vector<double> breaks{0.0};
    for (const MeetingPiece& piece : pieces) {
        points.insert(points.end(), {piece.P1, piece.P2, piece.P3});
        breaks.push_back(piece.X);
    }
    const CubicKnots knots = cubicKnots(breaks);
    return geometry::BSplineCurve(id, 3, std::move(points), knots.values,
                                  std::vector<std::uint32_t>(knots.multiplicities.begin(), knots.multiplicities.end()),
                                  false, false);
}

}  // namespace morvi::topology::edge_blend_detail
