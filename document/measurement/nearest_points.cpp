#include "document/measurement/nearest_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace morvi::measurement {
namespace {

// Raw coordinates for the inner loops; results become checked points once.
struct Vec {
    double x, y, z;
};

Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(const Vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dotOf(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec crossOf(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec vecOf(const geometry::Point3& p) { return {p.x(), p.y(), p.z()}; }
geometry::Point3 pointOf(const Vec& v) { return geometry::Point3(v.x, v.y, v.z); }

struct RawPair {
    double squared;
    Vec first;
    Vec second;
};

RawPair rawPair(const Vec& a, const Vec& b) {
    const Vec d = a - b;
    return {dotOf(d, d), a, b};
}

Vec rawClosestOnTriangle(const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
    const Vec ab = b - a;
    const Vec ac = c - a;
    const Vec ap = p - a;
    const double d1 = dotOf(ab, ap);
    const double d2 = dotOf(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return a;
    const Vec bp = p - b;
    const double d3 = dotOf(ab, bp);
    const double d4 = dotOf(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));
    const Vec cp = p - c;
    const double d5 = dotOf(ab, cp);
    const double d6 = dotOf(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double s = va + vb + vc;
    if (std::abs(s) > 0.0) return a + ab * (vb / s) + ac * (vc / s);
    return a;  // a degenerate triangle
}

RawPair rawPointTriangle(const Vec& p, const Vec (&t)[3]) {
    return rawPair(p, rawClosestOnTriangle(p, t[0], t[1], t[2]));
}

double clampUnit(double v) { return std::min(std::max(v, 0.0), 1.0); }

RawPair rawSegmentSegment(const Vec& p1, const Vec& q1, const Vec& p2, const Vec& q2) {
    constexpr double tiny = 1e-300;
    const Vec d1 = q1 - p1;
    const Vec d2 = q2 - p2;
    const Vec r = p1 - p2;
    const double a = dotOf(d1, d1);
    const double e = dotOf(d2, d2);
    const double f = dotOf(d2, r);
    double s = 0.0;
    double t = 0.0;
    if (a <= tiny && e <= tiny) {
    } else if (a <= tiny) {
        t = clampUnit(f / e);
    } else {
        const double c = dotOf(d1, r);
        if (e <= tiny) {
            s = clampUnit(-c / a);
        } else {
            const double b = dotOf(d1, d2);
            const double denominator = a * e - b * b;
            s = denominator > 0.0 ? clampUnit((b * f - c * e) / denominator) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = clampUnit(-c / a);
            } else if (t > 1.0) {
                t = 1.0;
                s = clampUnit((b - c) / a);
            }
        }
    }
    return rawPair(p1 + d1 * s, p2 + d2 * t);
}

bool rawCrossing(const Vec& p, const Vec& q, const Vec (&t)[3], Vec& crossing) {
    const Vec n = crossOf(t[1] - t[0], t[2] - t[0]);
    const double dp = dotOf(p - t[0], n);
    const double dq = dotOf(q - t[0], n);
    if ((dp > 0.0 && dq > 0.0) || (dp < 0.0 && dq < 0.0) || dp == dq) return false;
    const Vec x = p + (q - p) * (dp / (dp - dq));
    if (dotOf(crossOf(t[1] - t[0], x - t[0]), n) < 0.0) return false;
    if (dotOf(crossOf(t[2] - t[1], x - t[1]), n) < 0.0) return false;
    if (dotOf(crossOf(t[0] - t[2], x - t[2]), n) < 0.0) return false;
    crossing = x;
    return true;
}

void keepSmaller(RawPair& best, const RawPair& candidate) {
    if (candidate.squared < best.squared) best = candidate;
}

RawPair rawSegmentTriangle(const Vec& p, const Vec& q, const Vec (&t)[3]) {
    Vec x{};
    if (rawCrossing(p, q, t, x)) return {0.0, x, x};
    RawPair best = rawPointTriangle(p, t);
    keepSmaller(best, rawPointTriangle(q, t));
    for (int k = 0; k < 3; ++k) keepSmaller(best, rawSegmentSegment(p, q, t[k], t[(k + 1) % 3]));
    return best;
}

RawPair swapped(RawPair pair) {
    std::swap(pair.first, pair.second);
    return pair;
}

RawPair rawTriangleTriangle(const Vec (&a)[3], const Vec (&b)[3]) {
    RawPair best{std::numeric_limits<double>::infinity(), a[0], b[0]};
    for (int k = 0; k < 3; ++k) {
        keepSmaller(best, rawSegmentTriangle(a[k], a[(k + 1) % 3], b));
        keepSmaller(best, swapped(rawSegmentTriangle(b[k], b[(k + 1) % 3], a)));
        if (best.squared == 0.0) break;
    }
    return best;
}

// A simplex as raw corners.
struct RawSimplex {
    int count;
    Vec c[3];
};

RawSimplex rawOf(const Simplex& s) {
    RawSimplex r{s.count, {vecOf(s.corners[0]), vecOf(s.corners[1]), vecOf(s.corners[2])}};
    return r;
}

RawPair rawPointSegment(const Vec& p, const Vec& s0, const Vec& s1) {
    const Vec d = s1 - s0;
    const double dd = dotOf(d, d);
    if (dd <= 0.0) return rawPair(p, s0);
    const double t = clampUnit(dotOf(p - s0, d) / dd);
    return rawPair(p, s0 + d * t);
}

RawPair rawClosest(const RawSimplex& a, const RawSimplex& b) {
    if (b.count < a.count) return swapped(rawClosest(b, a));
    if (a.count == 1) {
        if (b.count == 1) return rawPair(a.c[0], b.c[0]);
        if (b.count == 2) return rawPointSegment(a.c[0], b.c[0], b.c[1]);
        return rawPointTriangle(a.c[0], b.c);
    }
    if (a.count == 2) {
        if (b.count == 2) return rawSegmentSegment(a.c[0], a.c[1], b.c[0], b.c[1]);
        return rawSegmentTriangle(a.c[0], a.c[1], b.c);
    }
    return rawTriangleTriangle(a.c, b.c);
}

ClosestPair checkedPair(const RawPair& raw) { return {raw.squared, pointOf(raw.first), pointOf(raw.second)}; }

double centreOf(const AxisBox& box, int axis) { return (box.minimum[axis] + box.maximum[axis]) * 0.5; }

std::int32_t buildRange(BoxTree& tree, const std::vector<AxisBox>& boxes, std::size_t start, std::size_t count) {
    const auto index = static_cast<std::int32_t>(tree.nodes.size());
    tree.nodes.emplace_back();
    AxisBox box = AxisBox::empty();
    AxisBox centres = AxisBox::empty();
    for (std::size_t i = start; i < start + count; ++i) {
        const AxisBox& item = boxes[tree.order[i]];
        box.include(item);
        AxisBox centre;
        for (int k = 0; k < 3; ++k) centre.minimum[k] = centre.maximum[k] = centreOf(item, k);
        centres.include(centre);
    }
    tree.nodes[static_cast<std::size_t>(index)].box = box;
    if (count <= 8) {
        tree.nodes[static_cast<std::size_t>(index)].first = start;
        tree.nodes[static_cast<std::size_t>(index)].count = count;
        return index;
    }
    const double ex = centres.maximum[0] - centres.minimum[0];
    const double ey = centres.maximum[1] - centres.minimum[1];
    const double ez = centres.maximum[2] - centres.minimum[2];
    const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
    const std::size_t half = count / 2;
    const auto begin = tree.order.begin() + static_cast<std::ptrdiff_t>(start);
    std::nth_element(begin, begin + static_cast<std::ptrdiff_t>(half), begin + static_cast<std::ptrdiff_t>(count),
                     [&](std::size_t a, std::size_t b) { return centreOf(boxes[a], axis) < centreOf(boxes[b], axis); });
    const std::int32_t left = buildRange(tree, boxes, start, half);
    const std::int32_t right = buildRange(tree, boxes, start + half, count - half);
    tree.nodes[static_cast<std::size_t>(index)].left = left;
    tree.nodes[static_cast<std::size_t>(index)].right = right;
    return index;
}

double squaredDiagonal(const AxisBox& box) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = box.maximum[k] - box.minimum[k];
        sum += d * d;
    }
    return sum;
}

// Walks both trees best-first. `nearest` discards a pair when its bound is
// not below the best, the farthest search when it is not above it.
template <class Bound, class Visit, class Best>
void walkTrees(const BoxTree& a, const BoxTree& b, bool nearest, Bound bound, Best best, Visit visitLeaves) {
    if (a.nodes.empty() || b.nodes.empty()) return;
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    stack.emplace_back(0, 0);
    while (!stack.empty()) {
        const auto [ia, ib] = stack.back();
        stack.pop_back();
        const BoxTree::Node& na = a.nodes[static_cast<std::size_t>(ia)];
        const BoxTree::Node& nb = b.nodes[static_cast<std::size_t>(ib)];
        const double limit = bound(na.box, nb.box);
        if (nearest ? limit >= best() : best() >= limit) continue;
        if (na.leaf() && nb.leaf()) {
            visitLeaves(na, nb);
            continue;
        }
        const bool splitA = nb.leaf() ? true : (na.leaf() ? false : squaredDiagonal(na.box) >= squaredDiagonal(nb.box));
        std::pair<std::int32_t, std::int32_t> first = splitA ? std::pair{na.left, ib} : std::pair{ia, nb.left};
        std::pair<std::int32_t, std::int32_t> second = splitA ? std::pair{na.right, ib} : std::pair{ia, nb.right};
        const double b1 = bound(a.nodes[static_cast<std::size_t>(first.first)].box,
                                b.nodes[static_cast<std::size_t>(first.second)].box);
        const double b2 = bound(a.nodes[static_cast<std::size_t>(second.first)].box,
                                b.nodes[static_cast<std::size_t>(second.second)].box);
        if (nearest ? b2 > b1 : b1 > b2) std::swap(first, second);
        stack.push_back(first);
        stack.push_back(second);
    }
}

}  // namespace

AxisBox AxisBox::empty() noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {{inf, inf, inf}, {-inf, -inf, -inf}};
}

AxisBox AxisBox::of(const Simplex& simplex) noexcept {
    AxisBox box = empty();
    for (int i = 0; i < simplex.count && i < 3; ++i) {
        const geometry::Point3& p = simplex.corners[i];
        const double c[3] = {p.x(), p.y(), p.z()};
        for (int k = 0; k < 3; ++k) {
            box.minimum[k] = std::min(box.minimum[k], c[k]);
            box.maximum[k] = std::max(box.maximum[k], c[k]);
        }
    }
    return box;
}

void AxisBox::include(const AxisBox& other) noexcept {
    for (int k = 0; k < 3; ++k) {
        minimum[k] = std::min(minimum[k], other.minimum[k]);
        maximum[k] = std::max(maximum[k], other.maximum[k]);
    }
}

BoxTree BoxTree::build(const std::vector<AxisBox>& boxes) {
    BoxTree tree;
    tree.order.resize(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) tree.order[i] = i;
    if (boxes.empty()) return tree;
    tree.nodes.reserve(2 * (boxes.size() / 4 + 1));
    buildRange(tree, boxes, 0, boxes.size());
    return tree;
}

double boxGapSquared(const AxisBox& a, const AxisBox& b) noexcept {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double gap = std::max({0.0, b.minimum[k] - a.maximum[k], a.minimum[k] - b.maximum[k]});
        sum += gap * gap;
    }
    return sum;
}

double boxSpanSquared(const AxisBox& a, const AxisBox& b) noexcept {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double span = std::max(b.maximum[k] - a.minimum[k], a.maximum[k] - b.minimum[k]);
        sum += span * span;
    }
    return sum;
}

geometry::Point3 closestPointOnTriangle(const geometry::Point3& p, const geometry::Point3& a,
                                        const geometry::Point3& b, const geometry::Point3& c) {
    return pointOf(rawClosestOnTriangle(vecOf(p), vecOf(a), vecOf(b), vecOf(c)));
}

ClosestPair pointTriangleClosest(const geometry::Point3& p, const geometry::Point3 (&t)[3]) {
    const Vec raw[3] = {vecOf(t[0]), vecOf(t[1]), vecOf(t[2])};
    return checkedPair(rawPointTriangle(vecOf(p), raw));
}

ClosestPair segmentSegmentClosest(const geometry::Point3& p1, const geometry::Point3& q1, const geometry::Point3& p2,
                                  const geometry::Point3& q2) {
    return checkedPair(rawSegmentSegment(vecOf(p1), vecOf(q1), vecOf(p2), vecOf(q2)));
}

ClosestPair segmentTriangleClosest(const geometry::Point3& p, const geometry::Point3& q,
                                   const geometry::Point3 (&t)[3]) {
    const Vec raw[3] = {vecOf(t[0]), vecOf(t[1]), vecOf(t[2])};
    return checkedPair(rawSegmentTriangle(vecOf(p), vecOf(q), raw));
}

std::optional<geometry::Point3> segmentCrossesTriangle(const geometry::Point3& p, const geometry::Point3& q,
                                                       const geometry::Point3 (&t)[3]) {
    const Vec raw[3] = {vecOf(t[0]), vecOf(t[1]), vecOf(t[2])};
    Vec crossing{};
    if (!rawCrossing(vecOf(p), vecOf(q), raw, crossing)) return std::nullopt;
    return pointOf(crossing);
}

ClosestPair closestPoints(const Simplex& a, const Simplex& b) { return checkedPair(rawClosest(rawOf(a), rawOf(b))); }

PointPairDistance nearestPoints(const std::vector<Simplex>& a, const std::vector<Simplex>& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<AxisBox> boxesA(a.size());
    std::vector<AxisBox> boxesB(b.size());
    std::vector<RawSimplex> rawA(a.size());
    std::vector<RawSimplex> rawB(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) boxesA[i] = AxisBox::of(a[i]), rawA[i] = rawOf(a[i]);
    for (std::size_t i = 0; i < b.size(); ++i) boxesB[i] = AxisBox::of(b[i]), rawB[i] = rawOf(b[i]);
    const BoxTree treeA = BoxTree::build(boxesA);
    const BoxTree treeB = BoxTree::build(boxesB);
    RawPair best{std::numeric_limits<double>::infinity(), {0, 0, 0}, {0, 0, 0}};
    walkTrees(
        treeA, treeB, true, boxGapSquared, [&] { return best.squared; },
        [&](const BoxTree::Node& na, const BoxTree::Node& nb) {
            for (std::size_t i = na.first; i < na.first + na.count; ++i) {
                const std::size_t ia = treeA.order[i];
                for (std::size_t j = nb.first; j < nb.first + nb.count; ++j) {
                    const std::size_t ib = treeB.order[j];
                    if (boxGapSquared(boxesA[ia], boxesB[ib]) >= best.squared) continue;
                    const RawPair c = rawClosest(rawA[ia], rawB[ib]);
                    if (c.squared < best.squared) best = c;
                }
            }
        });
    if (!std::isfinite(best.squared)) return {};
    return {std::sqrt(best.squared), pointOf(best.first), pointOf(best.second)};
}

PointPairDistance farthestPoints(const std::vector<geometry::Point3>& a, const std::vector<geometry::Point3>& b) {
    if (a.empty() || b.empty()) return {};
    auto boxesOf = [](const std::vector<geometry::Point3>& points) {
        std::vector<AxisBox> boxes(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) boxes[i] = AxisBox::of(pointSimplex(points[i]));
        return boxes;
    };
    const std::vector<AxisBox> boxesA = boxesOf(a);
    const std::vector<AxisBox> boxesB = boxesOf(b);
    const BoxTree treeA = BoxTree::build(boxesA);
    const BoxTree treeB = BoxTree::build(boxesB);
    RawPair best{-1.0, {0, 0, 0}, {0, 0, 0}};
    walkTrees(
        treeA, treeB, false, boxSpanSquared, [&] { return best.squared; },
        [&](const BoxTree::Node& na, const BoxTree::Node& nb) {
            for (std::size_t i = na.first; i < na.first + na.count; ++i) {
                const Vec pa = vecOf(a[treeA.order[i]]);
                for (std::size_t j = nb.first; j < nb.first + nb.count; ++j) {
                    const RawPair c = rawPair(pa, vecOf(b[treeB.order[j]]));
                    if (c.squared > best.squared) best = c;
                }
            }
        });
    if (best.squared < 0.0) return {};
    return {std::sqrt(best.squared), pointOf(best.first), pointOf(best.second)};
}

}  // namespace morvi::measurement
