#include "geometry/paths/endpoint_reconciliation.h"

#include <stdexcept>

#include "geometry/kernel/geometry_revision.h"

namespace morvi::geometry {
namespace {

// The two point kinds share the rules; these adapt their arithmetic.
struct Offset3 {
    double x, y, z;
};
struct Offset2 {
    double u, v;
};

Offset3 offsetBetween(const Point3& to, const Point3& from) {
    const Vector3 d = to - from;
    return {d.x(), d.y(), d.z()};
}
Offset2 offsetBetween(const ParameterPoint2& to, const ParameterPoint2& from) { return {to.u - from.u, to.v - from.v}; }

Point3 displaced(const Point3& p, const Offset3& d, double s) {
    const Point3 once = p + Vector3(d.x, d.y, d.z) * s;
    return once;
}
ParameterPoint2 displaced(const ParameterPoint2& p, const Offset2& d, double s) {
    return ParameterPoint2(p.u + d.u * s, p.v + d.v * s);
}

bool samePoint(const Point3& a, const Point3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
bool samePoint(const ParameterPoint2& a, const ParameterPoint2& b) { return a.u == b.u && a.v == b.v; }

// Greville weights (g_i − k_0) / D in [0, 1]; empty when the knots do not
// describe the polygon.
std::vector<double> grevilleWeights(std::size_t count, std::uint32_t degree,
                                    const std::vector<std::uint32_t>& multiplicities,
                                    const std::vector<double>& knotValues) {
    std::vector<double> knots;
    for (std::size_t i = 0; i < multiplicities.size() && i < knotValues.size(); ++i) {
        knots.insert(knots.end(), multiplicities[i], knotValues[i]);
    }
    if (degree == 0 || knots.size() != count + degree + 1) return {};
    const double span = knots.back() - knots.front();
    if (!(span > 0.0)) return {};
    std::vector<double> weights(count);
    for (std::size_t i = 0; i < count; ++i) {
        double sum = 0.0;
        for (std::uint32_t k = 1; k <= degree; ++k) sum += knots[i + k];
        double w = (sum / degree - knots.front()) / span;
        if (w > 1.0) w = 1.0;
        if (w < 0.0) w = 0.0;
        weights[i] = w;
    }
    return weights;
}

template <class Point>
std::vector<Point> reconcile(const std::vector<Point>& controls, const Point& newStart, const Point& newEnd,
                             std::uint32_t degree, const std::vector<std::uint32_t>& multiplicities,
                             const std::vector<double>& knotValues) {
    if (controls.size() < 2 || multiplicities.empty() || multiplicities.front() != degree + 1 ||
        multiplicities.back() != degree + 1) {
        throw std::runtime_error("Endpoint reconciliation requires clamped native curves");
    }
    if (samePoint(newStart, controls.front()) && samePoint(newEnd, controls.back())) return controls;
    if (controls.size() < 4) throw std::runtime_error("Endpoint reconciliation has overlapping native tangent handles");

    const auto startMove = offsetBetween(newStart, controls.front());
    const auto endMove = offsetBetween(newEnd, controls.back());
    std::vector<Point> moved = controls;
    const std::vector<double> weights = geometryRevisionAtLeast(kRevisionGrevilleEndpointBlend)
                                            ? grevilleWeights(controls.size(), degree, multiplicities, knotValues)
                                            : std::vector<double>{};
    if (!weights.empty()) {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            moved[i] = displaced(displaced(controls[i], startMove, 1.0 - weights[i]), endMove, weights[i]);
        }
    } else {
        // Shifting the handles with their ends keeps both end tangents as they were.
        moved[1] = displaced(controls[1], startMove, 1.0);
        moved[moved.size() - 2] = displaced(controls[controls.size() - 2], endMove, 1.0);
    }
    moved.front() = newStart;
    moved.back() = newEnd;
    return moved;
}

}  // namespace

std::vector<Point3> reconcileCurveEndpoints(const std::vector<Point3>& controls, const Point3& newStart,
                                            const Point3& newEnd, std::uint32_t degree,
                                            const std::vector<std::uint32_t>& multiplicities,
                                            const std::vector<double>& knotValues) {
    return reconcile(controls, newStart, newEnd, degree, multiplicities, knotValues);
}

std::vector<ParameterPoint2> reconcileCurveEndpoints(const std::vector<ParameterPoint2>& controls,
                                                     const ParameterPoint2& newStart, const ParameterPoint2& newEnd,
                                                     std::uint32_t degree,
                                                     const std::vector<std::uint32_t>& multiplicities,
                                                     const std::vector<double>& knotValues) {
    return reconcile(controls, newStart, newEnd, degree, multiplicities, knotValues);
}

}  // namespace morvi::geometry
