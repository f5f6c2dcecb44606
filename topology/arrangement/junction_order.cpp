#include "topology/arrangement/junction_order.h"

#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/trims/trim_context.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

using geometry::twoPi;

double cross(const ParameterVector2& a, const ParameterVector2& b) { return a.u * b.v - a.v * b.u; }
double dot(const ParameterVector2& a, const ParameterVector2& b) { return a.u * b.u + a.v * b.v; }

// Overflow-free midpoint of two fractions in [0, 1].
double midpoint(double a, double b) { return a + (b - a) / 2.0; }

ParameterPoint2 pointAt(const ArrangementWork& work, const ArrangementHalfEdge& h, double t) {
    return work.fragmentOf(h).pcurve.evaluate(t).point;
}

class JunctionOrder {
public:
    JunctionOrder(const ArrangementWork& work, const ParameterVector2& reference, std::uint32_t revision)
        : work_(work), reference_(reference), revision_(revision) {}

    bool before(std::size_t a, std::size_t b) const {
        const ArrangementHalfEdge& x = work_.halfEdges[a];
        const ArrangementHalfEdge& y = work_.halfEdges[b];
        const ParameterVector2 tx = halfEdgeTangent(work_, x);
        const ParameterVector2 ty = halfEdgeTangent(work_, y);
        if (tangentsCoincide(tx, ty)) return halfEdgeSeparation(work_, x, y) > 0.0;
        if (revision_ >= geometry::kRevisionNearTangentSeparation && dot(tx, ty) > 0.0 &&
            std::fabs(cross(tx, ty)) < 1e-6) {
            const double separation = halfEdgeSeparation(work_, x, y);
            if (separation != 0.0) return separation > 0.0;
        }
        return angle(tx) < angle(ty);
    }

private:
    double angle(const ParameterVector2& t) const {
        const double epsilon = revision_ >= geometry::kRevisionWiderJunctionAngleSlack ? 1e-6 : 1e-10;
        const double a = std::atan2(cross(reference_, t), dot(reference_, t));
        return a < -epsilon ? a + twoPi : a;
    }

    const ArrangementWork& work_;
    ParameterVector2 reference_;
    std::uint32_t revision_;
};

// Insertion sort: it stays within the list whatever the comparison answers,
// which a tangent tie-break cannot promise to keep transitive.
template <class Before>
void insertionSort(std::vector<std::size_t>& list, const Before& before) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::size_t item = list[i];
        std::size_t j = i;
        while (j > 0 && before(item, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

[[noreturn]] void failAmbiguous() {
    failArrangement("face_arrangement_junction", "Ambiguous coincident outgoing tangent order");
}

}  // namespace

ParameterVector2 halfEdgeTangent(const ArrangementWork& work, const ArrangementHalfEdge& h) {
    const NativeFaceArrangementFragment& fragment = work.fragmentOf(h);
    ParameterVector2 d = fragment.pcurve.evaluate(work.startParameter(h)).derivative;
    if (fragment.sameSense == h.reversed) d = {-d.u, -d.v};
    const double length = std::hypot(d.u, d.v);
    if (!std::isfinite(length) || !(length > 0.0))
        failArrangement("face_arrangement_junction", "Singular junction tangent");
    return d / length;
}

bool tangentsCoincide(const ParameterVector2& p, const ParameterVector2& q) noexcept {
    return dot(p, q) > 0.0 && std::fabs(cross(p, q)) < 1e-10;
}

std::optional<ParameterVector2> halfEdgeChord(const ArrangementWork& work, const ArrangementHalfEdge& h, double s) {
    const double start = work.startParameter(h);
    const double far = work.farParameter(h);
    const ParameterPoint2 p0 = pointAt(work, h, start);
    const ParameterPoint2 end = pointAt(work, h, far);
    if (s > std::hypot(end.u - p0.u, end.v - p0.v)) return std::nullopt;
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 48; ++step) {
        const double mid = midpoint(low, high);
        const ParameterPoint2 p = pointAt(work, h, interpolate(start, far, mid));
        if (std::hypot(p.u - p0.u, p.v - p0.v) < s) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const ParameterPoint2 p = pointAt(work, h, interpolate(start, far, high));
    return geometry::difference2d(p, p0);
}

double halfEdgeSeparation(const ArrangementWork& work, const ArrangementHalfEdge& x, const ArrangementHalfEdge& y) {
    const double scale = work.scale;
    for (double s = scale * 0x1p-12; s <= scale; s *= 2.0) {
        const std::optional<ParameterVector2> cx = halfEdgeChord(work, x, s);
        const std::optional<ParameterVector2> cy = halfEdgeChord(work, y, s);
        if (!cx || !cy) return 0.0;
        const double c = cross(*cx, *cy) / (s * s);
        if (std::fabs(c) > 1e-7) return c;
    }
    return 0.0;
}

void orderJunction(const ArrangementWork& work, std::vector<std::size_t>& outgoing) {
    if (outgoing.empty()) return;
    const std::uint32_t revision = geometry::activeGeometryRevision();
    if (revision < geometry::kRevisionSeparationJunctionOrder) {
        std::vector<double> angles(work.halfEdges.size(), 0.0);
        for (std::size_t h : outgoing) {
            const ParameterVector2 t = halfEdgeTangent(work, work.halfEdges[h]);
            angles[h] = std::atan2(t.v, t.u);
        }
        insertionSort(outgoing, [&](std::size_t a, std::size_t b) { return angles[a] < angles[b]; });
        const std::size_t n = outgoing.size();
        for (std::size_t i = 0; i < n; ++i) {
            const ParameterVector2 a = halfEdgeTangent(work, work.halfEdges[outgoing[i]]);
            const ParameterVector2 b = halfEdgeTangent(work, work.halfEdges[outgoing[(i + 1) % n]]);
            if (n > 1 && tangentsCoincide(a, b)) failAmbiguous();
        }
        return;
    }
    const JunctionOrder order(work, halfEdgeTangent(work, work.halfEdges[outgoing.front()]), revision);
    insertionSort(outgoing, [&](std::size_t a, std::size_t b) { return order.before(a, b); });
    for (std::size_t i = 0; i + 1 < outgoing.size(); ++i) {
        const ArrangementHalfEdge& a = work.halfEdges[outgoing[i]];
        const ArrangementHalfEdge& b = work.halfEdges[outgoing[i + 1]];
        if (tangentsCoincide(halfEdgeTangent(work, a), halfEdgeTangent(work, b)) &&
            !(halfEdgeSeparation(work, a, b) > 0.0))
            failAmbiguous();
    }
}

}  // namespace morvi::topology
