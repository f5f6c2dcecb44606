#include "topology/face_move/edge_tracing.h"

#include <algorithm>
#include <cmath>

#include "geometry/primitives/two_pi.h"
#include "topology/face_move/constraint_solver.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/freeform_surf.h"
#include "topology/face_move/surf_evaluation.h"
#include "topology/face_move/surf_measures.h"

namespace morvi::topology::face_move {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr int nearestSampleSteps = 256;
constexpr int goldenSectionSteps = 80;

}  // namespace

Point3 TracedEdge::blendedGuess(double s) const {
    return exact(lo + s * len) + startOffset * (1.0 - s) + endOffset * s;
}

Vector3 TracedEdge::tracedDirection(double s) const {
    return exact(lo + std::min(s + 1e-6, 1.0) * len) - exact(lo + std::max(s - 1e-6, 0.0) * len);
}

std::optional<Point3> TracedEdge::tracedPoint(double s) const {
    const Point3 guess = blendedGuess(s);
    const std::vector<Constraint> constraints{onSurface(*first), onSurface(*second),
                                              onPlane(guess, unitDirection(tracedDirection(s)))};
    return solvedPoint(constraints, guess, tolerance / 100.0);
}

Point3 TracedEdge::projectedPoint(double s) const {
    if (s <= 0.0) return start;
    if (s >= 1.0) return end;
    const Point3 guess = blendedGuess(s);
    std::vector<Constraint> constraints{onSurface(*first)};
    // One record named twice: the edge lies on one surface only.
    if (second != first) constraints.push_back(onSurface(*second));
    constraints.push_back(onPlane(guess, unitDirection(tracedDirection(s))));
    const std::optional<Point3> point = solvedPoint(constraints, guess, tolerance / 100.0);
    if (!point) raiseFailure("face_move_edge_unresolved", "A moved face's edge cannot be found near its old place");
    return *point;
}

bool TracedEdge::acceptsSamples(const std::vector<Point3>& points) const {
    if (points.size() <= 1) return true;
    const std::size_t m = points.size() - 1;
    const double count = static_cast<double>(m);
    for (std::size_t i = 0; i < m; ++i) {
        const Vector3 chord = points[i + 1] - points[i];
        const Vector3 guided =
            blendedGuess(static_cast<double>(i + 1) / count) - blendedGuess(static_cast<double>(i) / count);
        if (dot(chord, guided) <= 0.0) return false;
        if (chord.length() > 3.0 * guided.length() + 10.0 * tolerance)
            raiseFailure("face_move_edge_unresolved", "A moved face's edge jumps between branches");
    }
    return true;
}

double TracedEdge::nearestParameter(const Point3& p) const {
    const double step = len / nearestSampleSteps;
    int nearest = 0;
    double nearestDistance = 0.0;
    for (int i = 0; i <= nearestSampleSteps; ++i) {
        const double distance = (exact(lo + i * step) - p).length();
        if (i == 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    double a = lo + std::max(nearest - 1, 0) * step;
    double b = lo + std::min(nearest + 1, nearestSampleSteps) * step;
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < goldenSectionSteps; ++i) {
        const double lower = b - ratio * (b - a);
        const double upper = a + ratio * (b - a);
        if ((exact(upper) - p).length() > (exact(lower) - p).length()) {
            b = upper;
        } else {
            a = lower;
        }
    }
    return (a + b) / 2.0;
}

std::pair<double, double> TracedEdge::surfaceParameters(const Surf& surf, double x) const {
    const Point3 point = exact(x);
    std::pair<double, double> uv = surf.parametersOf(point);
    if (!onAxis(surf, point)) return uv;
    const double hi = lo + len;
    const double nudge = 1e-6 * (hi - lo);
    const double inside = hi - x > x - lo ? x + nudge : x - nudge;
    uv.first = surf.parametersOf(exact(inside)).first;
    return uv;
}

std::pair<double, double> unwrapParameters(const Surf& surf, std::pair<double, double> uv,
                                           std::pair<double, double> reference) {
    const bool periodicU = surf.kind != planeSurf && (surf.kind != generalSurf || isRevolved(surf));
    if (periodicU) {
        double u = uv.first + geometry::twoPi * std::round((reference.first - uv.first) / geometry::twoPi);
        if (std::abs(u - surf.uLow) <= 1e-9) {
            u = surf.uLow;
        } else if (std::abs(u - surf.uHigh) <= 1e-9) {
            u = surf.uHigh;
        }
        uv.first = u;
    }
    if (surf.kind == torusSurf)
        uv.second += geometry::twoPi * std::round((reference.second - uv.second) / geometry::twoPi);
    return uv;
}

Point3 BezierChain::evaluate(double x) const {
    if (controls.size() < 4 || (controls.size() - 1) % 3 != 0)
        geometry::detail::throwInvalidArgument("A Bezier chain needs three control points per segment and one more");
    const std::size_t segments = (controls.size() - 1) / 3;
    const double w = x / segmentLength;
    const std::size_t k = std::min(static_cast<std::size_t>(std::floor(std::max(w, 0.0))), segments - 1);
    const double t = w - static_cast<double>(k);
    const double u = 1.0 - t;
    const Point3& p0 = controls[3 * k];
    const Vector3 d1 = controls[3 * k + 1] - p0;
    const Vector3 d2 = controls[3 * k + 2] - p0;
    const Vector3 d3 = controls[3 * k + 3] - p0;
    // The weights sum to one, so the combination is taken about P0.
    return p0 + d1 * (3.0 * u * u * t) + d2 * (3.0 * u * t * t) + d3 * (t * t * t);
}

}  // namespace morvi::topology::face_move
