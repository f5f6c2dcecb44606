#include "display/triangulation/constrained_triangulation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morvi::display {
namespace {

constexpr double kGridSize = 4194304.0;  // 2^22
constexpr double kEnclosingLow = -8388608.0;  // -2^23
constexpr double kEnclosingHigh = 33554432.0;  // 2^25
// First-stage error bound of the adaptive in-circle predicate.
constexpr double kEpsilon = 0x1p-53;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
constexpr std::int64_t kNone = -1;

[[noreturn]] void throwInconsistentEdge() { throw std::logic_error("Constrained triangle edge is inconsistent"); }

std::uint32_t nextSlot(std::uint32_t slot) { return slot == 2 ? 0 : slot + 1; }
std::uint32_t previousSlot(std::uint32_t slot) { return slot == 0 ? 2 : slot - 1; }

double orientPoints(Point2 p, Point2 q, Point2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); }

// Interleaved bits of the two grid coordinates (each below 2^23).
std::uint64_t mortonCode(Point2 grid) {
    const auto spread = [](std::uint64_t value) {
        value &= 0xffffffffULL;
        value = (value | (value << 16)) & 0x0000ffff0000ffffULL;
        value = (value | (value << 8)) & 0x00ff00ff00ff00ffULL;
        value = (value | (value << 4)) & 0x0f0f0f0f0f0f0f0fULL;
        value = (value | (value << 2)) & 0x3333333333333333ULL;
        value = (value | (value << 1)) & 0x5555555555555555ULL;
        return value;
    };
    return spread(static_cast<std::uint64_t>(grid.x)) | (spread(static_cast<std::uint64_t>(grid.y)) << 1);
}

bool strictlyOpposite(double a, double b) { return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0); }

}  // namespace

ConstrainedTriangulation::ConstrainedTriangulation(const std::vector<std::vector<Point2>>& loops) {
    if (loops.empty()) throw std::invalid_argument("Constrained triangulation has no loops");
    for (const auto& loop : loops) {
        if (loop.size() < 3) throw std::invalid_argument("Constrained loop has fewer than three points");
        for (const Point2& point : loop) {
            if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
                throw std::invalid_argument("Constrained point is not finite");
            }
            points.push_back(point);
        }
    }
    const std::uint64_t n = points.size();
    inputPointCount = n;

    double minX = points[0].x;
    double maxX = points[0].x;
    double minY = points[0].y;
    double maxY = points[0].y;
    for (const Point2& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    if (!(extent > 0.0) || !std::isfinite(extent)) throw std::invalid_argument("Constrained domain is degenerate");
    originX = minX;
    originY = minY;
    scale = kGridSize / extent;

    gridPoints.reserve(n + 3);
    for (const Point2& point : points) {
        gridPoints.push_back({std::round((point.x - originX) * scale), std::round((point.y - originY) * scale)});
    }
    requireDistinctGridPoints();

    for (const Point2 corner : {Point2{kEnclosingLow, kEnclosingLow}, Point2{kEnclosingHigh, kEnclosingLow},
                                Point2{kEnclosingLow, kEnclosingHigh}}) {
        gridPoints.push_back(corner);
        points.push_back({corner.x / scale + originX, corner.y / scale + originY});
    }
    vertexTriangle.assign(n + 3, kNone);
    // Construction makes about eight and a half to nine triangles per point
    // (three per insertion, two per flip, dead ones kept); one allocation up
    // front with a little room spares the copies, and the doubled peak, of a
    // growing list.
    triangles.reserve(n * 19 / 2 + 16);
    hint = addTriangle(n, n + 1, n + 2, 0);

    insertInputPoints();

    std::uint64_t base = 0;
    for (const auto& loop : loops) {
        const std::uint64_t m = loop.size();
        for (std::uint64_t k = 0; k < m; ++k) recoverConstraint(base + k, base + (k + 1) % m);
        base += m;
    }
    restoreDelaunay();
    markInterior();
}

void ConstrainedTriangulation::requireDistinctGridPoints() const {
    const std::uint64_t n = inputPointCount;
    std::vector<std::uint64_t> order(n);
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::sort(order.begin(), order.end(), [this](std::uint64_t a, std::uint64_t b) {
        const Point2 p = gridPoints[a];
        const Point2 q = gridPoints[b];
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    for (std::uint64_t k = 1; k < n; ++k) {
        const Point2 p = gridPoints[order[k - 1]];
        const Point2 q = gridPoints[order[k]];
        if (p.x == q.x && p.y == q.y) throw std::invalid_argument("Constrained points coincide");
    }
}

void ConstrainedTriangulation::insertInputPoints() {
    const std::uint64_t n = inputPointCount;
    // Inserting in loop order walks along a nearly convex, nearly cocircular
    // boundary, where every new point flips edges to many earlier ones:
    // quadratic work and as many dead triangles. A biased randomised order
    // (random rounds of doubling size, each along a space-filling curve)
    // keeps the expected flips per point constant and each walk short; the
    // result is the same triangulation up to cocircular ties, and the fixed
    // seed makes it the same in every run.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> insertionOrder(n);
    for (std::uint64_t i = 0; i < n; ++i) insertionOrder[i] = {mortonCode(gridPoints[i]), i};
    std::mt19937_64 shuffler(0x5eed);
    std::shuffle(insertionOrder.begin(), insertionOrder.end(), shuffler);
    for (std::uint64_t begin = 0, size = 1; begin < n; begin += size, size *= 2) {
        const std::uint64_t end = std::min<std::uint64_t>(n, begin + size);
        std::sort(insertionOrder.begin() + static_cast<std::ptrdiff_t>(begin),
                  insertionOrder.begin() + static_cast<std::ptrdiff_t>(end));
    }
    for (const auto& [code, i] : insertionOrder) {
        const PointLocation location = locate(gridPoints[i]);
        if (location.vertex != kNone) throw std::invalid_argument("Constrained points coincide");
        hint = insertVertex(i, location);
    }
}

std::uint64_t ConstrainedTriangulation::addTriangle(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                                    std::uint8_t interior) {
    ConstrainedTriangle triangle;
    triangle.vertices = {a, b, c};
    triangle.interior = interior;
    const std::uint64_t index = triangles.size();
    triangles.push_back(triangle);
    vertexTriangle[a] = static_cast<std::int64_t>(index);
    vertexTriangle[b] = static_cast<std::int64_t>(index);
    vertexTriangle[c] = static_cast<std::int64_t>(index);
    return index;
}

void ConstrainedTriangulation::linkNeighbours(std::uint64_t t, std::uint32_t slot, std::int64_t u,
                                              std::uint8_t flag) {
    triangles[t].neighbours[slot] = u;
    triangles[t].constrained[slot] = flag;
    if (u == kNone) return;
    const auto& vertices = triangles[t].vertices;
    const std::uint32_t back =
        oppositeSlot(static_cast<std::uint64_t>(u), vertices[nextSlot(slot)], vertices[previousSlot(slot)]);
    triangles[static_cast<std::uint64_t>(u)].neighbours[back] = static_cast<std::int64_t>(t);
    triangles[static_cast<std::uint64_t>(u)].constrained[back] = flag;
}

std::uint32_t ConstrainedTriangulation::vertexSlot(std::uint64_t t, std::uint64_t v) const {
    const auto& vertices = triangles[t].vertices;
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (vertices[i] == v) return i;
    }
    throw std::logic_error("Constrained triangle vertex is inconsistent");
}

std::uint32_t ConstrainedTriangulation::oppositeSlot(std::uint64_t t, std::uint64_t a, std::uint64_t b) const {
    const auto& vertices = triangles[t].vertices;
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (vertices[i] != a && vertices[i] != b) return i;
    }
    throwInconsistentEdge();
}

std::uint64_t ConstrainedTriangulation::apexAcross(std::uint64_t t, std::uint32_t slot) const {
    const std::int64_t u = triangles[t].neighbours[slot];
    if (u == kNone) throwInconsistentEdge();
    const std::uint64_t a = triangles[t].vertices[nextSlot(slot)];
    const std::uint64_t b = triangles[t].vertices[previousSlot(slot)];
    const auto& other = triangles[static_cast<std::uint64_t>(u)].vertices;
    int shared = 0;
    std::int64_t apex = kNone;
    for (const std::uint64_t v : other) {
        if (v == a || v == b) {
            ++shared;
        } else {
            apex = static_cast<std::int64_t>(v);
        }
    }
    if (shared != 2 || apex == kNone) throwInconsistentEdge();
    return static_cast<std::uint64_t>(apex);
}

double ConstrainedTriangulation::orient(std::uint64_t p, std::uint64_t q, std::uint64_t r) const {
    return orientPoints(gridPoints[p], gridPoints[q], gridPoints[r]);
}

double ConstrainedTriangulation::orientToPoint(std::uint64_t p, std::uint64_t q, Point2 r) const {
    return orientPoints(gridPoints[p], gridPoints[q], r);
}

PointLocation ConstrainedTriangulation::locationIn(std::uint64_t t, Point2 grid) const {
    const auto& v = triangles[t].vertices;
    const std::array<double, 3> orientations = {orientToPoint(v[1], v[2], grid), orientToPoint(v[2], v[0], grid),
                                                orientToPoint(v[0], v[1], grid)};
    PointLocation location;
    location.triangle = t;
    std::uint32_t zeros = 0;
    std::uint32_t zeroSlotSum = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (orientations[i] == 0.0) {
            ++zeros;
            zeroSlotSum += i;
        }
    }
    if (zeros == 0) return location;
    if (zeros == 1) {
        location.position = zeroSlotSum;
        return location;
    }
    // Two edges through the point meet at the vertex that is opposite
    // neither of them.
    location.position = 3 - zeroSlotSum;
    location.vertex = static_cast<std::int64_t>(v[3 - zeroSlotSum]);
    return location;
}

PointLocation ConstrainedTriangulation::locate(Point2 grid) const {
    const std::uint64_t count = triangles.size();
    std::uint64_t current = hint;
    if (current >= count || !triangles[current].alive) {
        current = count;
        while (current > 0 && !triangles[current - 1].alive) --current;
        if (current == 0) throw std::logic_error("Constrained point lies outside the triangulation");
        --current;
    }
    const std::uint64_t stepLimit = 4 * count + 64;
    std::uint64_t steps = 0;
    bool walked = true;
    while (walked) {
        const ConstrainedTriangle& triangle = triangles[current];
        bool moved = false;
        for (std::uint32_t k = 0; k < 3; ++k) {
            // Starting at a different edge each step keeps the walk from
            // circling.
            const std::uint32_t edge = static_cast<std::uint32_t>((steps + k) % 3);
            const double side =
                orientToPoint(triangle.vertices[nextSlot(edge)], triangle.vertices[previousSlot(edge)], grid);
            if (side >= 0.0) continue;
            const std::int64_t next = triangle.neighbours[edge];
            ++steps;
            if (next == kNone || steps >= stepLimit) {
                walked = false;
            } else {
                current = static_cast<std::uint64_t>(next);
                moved = true;
            }
            break;
        }
        if (walked && !moved) return locationIn(current, grid);
    }
    for (std::uint64_t t = 0; t < count; ++t) {
        if (!triangles[t].alive) continue;
        const auto& v = triangles[t].vertices;
        if (orientToPoint(v[1], v[2], grid) >= 0.0 && orientToPoint(v[2], v[0], grid) >= 0.0 &&
            orientToPoint(v[0], v[1], grid) >= 0.0) {
            return locationIn(t, grid);
        }
    }
    throw std::logic_error("Constrained point lies outside the triangulation");
}

bool ConstrainedTriangulation::inCircumcircle(std::uint64_t t, Point2 d) const {
    const auto& v = triangles[t].vertices;
    const Point2 a = gridPoints[v[0]];
    const Point2 b = gridPoints[v[1]];
    const Point2 c = gridPoints[v[2]];
    const double adx = a.x - d.x;
    const double ady = a.y - d.y;
    const double bdx = b.x - d.x;
    const double bdy = b.y - d.y;
    const double cdx = c.x - d.x;
    const double cdy = c.y - d.y;
    const double aLift = adx * adx + ady * ady;
    const double bLift = bdx * bdx + bdy * bdy;
    const double cLift = cdx * cdx + cdy * cdy;
    const double bcProducts[2] = {bdx * cdy, bdy * cdx};
    const double caProducts[2] = {cdx * ady, cdy * adx};
    const double abProducts[2] = {adx * bdy, ady * bdx};
    const double det = aLift * (bcProducts[0] - bcProducts[1]) + bLift * (caProducts[0] - caProducts[1]) +
                       cLift * (abProducts[0] - abProducts[1]);
    const double permanent = aLift * (std::abs(bcProducts[0]) + std::abs(bcProducts[1])) +
                             bLift * (std::abs(caProducts[0]) + std::abs(caProducts[1])) +
                             cLift * (std::abs(abProducts[0]) + std::abs(abProducts[1]));
    // No exact fall-back: a point on or near the circle counts as outside,
    // so cocircular configurations keep the diagonal they have.
    return det > permanent * kInCircleBound;
}

std::uint64_t ConstrainedTriangulation::insertVertex(std::uint64_t p, const PointLocation& location) {
    const std::uint64_t t = location.triangle;
    const ConstrainedTriangle old = triangles[t];
    triangles[t].alive = 0;
    // Reused between insertions: one allocation for the object's life.
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& stack = legalizeStack_;
    stack.clear();
    if (location.position == 3) {
        const auto [a, b, c] = old.vertices;
        const std::uint64_t e = addTriangle(a, b, p, old.interior);
        const std::uint64_t f = addTriangle(b, c, p, old.interior);
        const std::uint64_t g = addTriangle(c, a, p, old.interior);
        linkNeighbours(e, 2, old.neighbours[2], old.constrained[2]);
        linkNeighbours(f, 2, old.neighbours[0], old.constrained[0]);
        linkNeighbours(g, 2, old.neighbours[1], old.constrained[1]);
        linkNeighbours(e, 0, static_cast<std::int64_t>(f), 0);
        linkNeighbours(f, 0, static_cast<std::int64_t>(g), 0);
        linkNeighbours(g, 0, static_cast<std::int64_t>(e), 0);
        stack.insert(stack.end(), {{e, 2}, {f, 2}, {g, 2}});
    } else {
        const std::uint32_t i = location.position;
        const std::uint64_t g = old.vertices[i];
        const std::uint64_t s = old.vertices[nextSlot(i)];
        const std::uint64_t e = old.vertices[previousSlot(i)];
        const std::uint8_t splitFlag = old.constrained[i];
        const std::int64_t m = old.neighbours[i];
        const std::uint64_t sideA = addTriangle(g, s, p, old.interior);
        const std::uint64_t sideB = addTriangle(g, p, e, old.interior);
        linkNeighbours(sideA, 1, static_cast<std::int64_t>(sideB), 0);
        linkNeighbours(sideA, 2, old.neighbours[previousSlot(i)], old.constrained[previousSlot(i)]);
        linkNeighbours(sideB, 1, old.neighbours[nextSlot(i)], old.constrained[nextSlot(i)]);
        if (m == kNone) {
            triangles[sideA].constrained[0] = splitFlag;
            triangles[sideB].constrained[0] = splitFlag;
            stack.insert(stack.end(), {{sideA, 2}, {sideB, 1}});
        } else {
            const std::uint64_t mIndex = static_cast<std::uint64_t>(m);
            const ConstrainedTriangle across = triangles[mIndex];
            triangles[mIndex].alive = 0;
            const std::uint32_t uSlot = oppositeSlot(mIndex, s, e);
            const std::uint64_t u = across.vertices[uSlot];
            const std::uint32_t sSlot = vertexSlot(mIndex, s);
            const std::uint32_t eSlot = vertexSlot(mIndex, e);
            const std::uint64_t sideC = addTriangle(u, e, p, across.interior);
            const std::uint64_t sideD = addTriangle(u, p, s, across.interior);
            linkNeighbours(sideC, 1, static_cast<std::int64_t>(sideD), 0);
            linkNeighbours(sideC, 2, across.neighbours[sSlot], across.constrained[sSlot]);
            linkNeighbours(sideD, 1, across.neighbours[eSlot], across.constrained[eSlot]);
            linkNeighbours(sideA, 0, static_cast<std::int64_t>(sideD), splitFlag);
            linkNeighbours(sideB, 0, static_cast<std::int64_t>(sideC), splitFlag);
            stack.insert(stack.end(), {{sideA, 2}, {sideB, 1}, {sideC, 2}, {sideD, 1}});
        }
    }
    legalize(stack, p);
    return static_cast<std::uint64_t>(vertexTriangle[p]);
}

void ConstrainedTriangulation::legalize(std::vector<std::pair<std::uint64_t, std::uint32_t>>& stack,
                                        std::uint64_t p) {
    while (!stack.empty()) {
        const auto [t, slot] = stack.back();
        stack.pop_back();
        const ConstrainedTriangle& triangle = triangles[t];
        if (!triangle.alive || triangle.vertices[slot] != p || triangle.neighbours[slot] == kNone ||
            triangle.constrained[slot]) {
            continue;
        }
        const std::uint64_t d = apexAcross(t, slot);
        if (!inCircumcircle(t, gridPoints[d])) continue;
        const FlipResult flipped = flipEdge(t, slot);
        stack.emplace_back(flipped.first, vertexSlot(flipped.first, p));
        stack.emplace_back(flipped.second, vertexSlot(flipped.second, p));
    }
}

ConstrainedTriangulation::FlipResult ConstrainedTriangulation::flipEdge(std::uint64_t t, std::uint32_t slot) {
    const std::uint64_t g = apexAcross(t, slot);
    const ConstrainedTriangle first = triangles[t];
    const std::uint64_t b = static_cast<std::uint64_t>(first.neighbours[slot]);
    const ConstrainedTriangle second = triangles[b];
    const std::uint64_t f = first.vertices[slot];
    const std::uint64_t a1 = first.vertices[nextSlot(slot)];
    const std::uint64_t a2 = first.vertices[previousSlot(slot)];
    const std::uint32_t a1InSecond = vertexSlot(b, a1);
    const std::uint32_t a2InSecond = vertexSlot(b, a2);
    triangles[t].alive = 0;
    triangles[b].alive = 0;
    const std::uint64_t m = addTriangle(f, a1, g, first.interior);
    const std::uint64_t l = addTriangle(f, g, a2, first.interior);
    linkNeighbours(m, 1, static_cast<std::int64_t>(l), 0);
    linkNeighbours(m, 0, second.neighbours[a2InSecond], second.constrained[a2InSecond]);
    linkNeighbours(l, 0, second.neighbours[a1InSecond], second.constrained[a1InSecond]);
    linkNeighbours(m, 2, first.neighbours[previousSlot(slot)], first.constrained[previousSlot(slot)]);
    linkNeighbours(l, 1, first.neighbours[nextSlot(slot)], first.constrained[nextSlot(slot)]);
    return {m, l};
}

ConstrainedTriangulation::EdgeSearch ConstrainedTriangulation::findEdge(std::uint64_t a, std::uint64_t b) const {
    const std::int64_t startSigned = vertexTriangle[a];
    if (startSigned == kNone) return {};
    const std::uint64_t start = static_cast<std::uint64_t>(startSigned);
    const std::uint64_t limit = triangles.size() + 3;
    // One way round a first; where it meets the hull, the other way.
    for (const bool forward : {true, false}) {
        std::uint64_t current = start;
        for (std::uint64_t step = 0; step < limit; ++step) {
            const std::uint32_t k = vertexSlot(current, a);
            const auto& v = triangles[current].vertices;
            if (v[nextSlot(k)] == b) return {true, current, previousSlot(k)};
            if (v[previousSlot(k)] == b) return {true, current, nextSlot(k)};
            const std::int64_t next = triangles[current].neighbours[forward ? previousSlot(k) : nextSlot(k)];
            if (next == kNone) break;
            current = static_cast<std::uint64_t>(next);
            if (current == start) return {};
        }
    }
    return {};
}

void ConstrainedTriangulation::constrainEdge(std::uint64_t t, std::uint32_t slot) {
    linkNeighbours(t, slot, triangles[t].neighbours[slot], 1);
}

void ConstrainedTriangulation::recoverConstraint(std::uint64_t a, std::uint64_t b) {
    if (const EdgeSearch edge = findEdge(a, b); edge.found) {
        constrainEdge(edge.triangle, edge.slot);
        return;
    }
    const Point2 pa = gridPoints[a];
    const Point2 pb = gridPoints[b];
    const std::uint64_t limit = triangles.size() + 3;

    const std::uint64_t start = static_cast<std::uint64_t>(vertexTriangle[a]);
    std::int64_t crossing = kNone;
    std::uint64_t right = 0;
    std::uint64_t left = 0;
    std::uint64_t current = start;
    for (std::uint64_t step = 0; step < limit; ++step) {
        const std::uint32_t k = vertexSlot(current, a);
        const std::uint64_t r = triangles[current].vertices[nextSlot(k)];
        const std::uint64_t l = triangles[current].vertices[previousSlot(k)];
        const double rSide = orientPoints(pa, pb, gridPoints[r]);
        if (rSide == 0.0) {
            const Point2 pr = gridPoints[r];
            if ((pr.x - pa.x) * (pb.x - pa.x) + (pr.y - pa.y) * (pb.y - pa.y) > 0.0) {
                throw std::invalid_argument("Constraint passes through a vertex");
            }
        }
        if (rSide < 0.0 && orientPoints(pa, pb, gridPoints[l]) > 0.0) {
            crossing = static_cast<std::int64_t>(current);
            right = r;
            left = l;
            break;
        }
        const std::int64_t next = triangles[current].neighbours[previousSlot(k)];
        if (next == kNone) break;
        current = static_cast<std::uint64_t>(next);
        if (current == start) break;
    }
    if (crossing == kNone) throw std::invalid_argument("Constraint recovery could not start");

    std::deque<std::pair<std::uint64_t, std::uint64_t>> queue;
    queue.emplace_back(right, left);
    current = static_cast<std::uint64_t>(crossing);
    for (std::uint64_t step = 0; step < limit; ++step) {
        const std::int64_t next = triangles[current].neighbours[oppositeSlot(current, right, left)];
        if (next == kNone) throw std::invalid_argument("Constraint leaves the triangulation");
        current = static_cast<std::uint64_t>(next);
        const std::uint64_t x = triangles[current].vertices[oppositeSlot(current, right, left)];
        if (x == b) break;
        const double side = orientPoints(pa, pb, gridPoints[x]);
        if (side == 0.0) throw std::invalid_argument("Constraint passes through a vertex");
        if (side < 0.0) {
            right = x;
        } else {
            left = x;
        }
        queue.emplace_back(right, left);
    }

    const std::uint64_t crossed = queue.size();
    std::uint64_t budget = 64 * (crossed + 8) * (crossed + 8);
    while (!queue.empty()) {
        if (budget == 0) throw std::invalid_argument("Constraint recovery did not converge");
        const auto [q1, q2] = queue.front();
        queue.pop_front();
        const EdgeSearch edge = findEdge(q1, q2);
        if (!edge.found) throw std::invalid_argument("Constraint recovery lost an edge");
        const ConstrainedTriangle& triangle = triangles[edge.triangle];
        if (triangle.neighbours[edge.slot] == kNone || triangle.constrained[edge.slot]) {
            throw std::invalid_argument("Constraints cross");
        }
        const std::uint64_t w = triangle.vertices[edge.slot];
        const std::uint64_t y = apexAcross(edge.triangle, edge.slot);
        --budget;
        if (!strictlyOpposite(orient(w, y, q1), orient(w, y, q2))) {
            queue.emplace_back(q1, q2);
            continue;
        }
        flipEdge(edge.triangle, edge.slot);
        const bool sharesEnd = w == a || w == b || y == a || y == b;
        if (!sharesEnd && strictlyOpposite(orientPoints(pa, pb, gridPoints[w]), orientPoints(pa, pb, gridPoints[y])) &&
            strictlyOpposite(orientToPoint(w, y, pa), orientToPoint(w, y, pb))) {
            queue.emplace_back(w, y);
        }
    }
    const EdgeSearch edge = findEdge(a, b);
    if (!edge.found) throw std::invalid_argument("Constraint was not recovered");
    constrainEdge(edge.triangle, edge.slot);
}

void ConstrainedTriangulation::restoreDelaunay() {
    for (int sweep = 0; sweep < 64; ++sweep) {
        bool flipped = false;
        const std::uint64_t count = triangles.size();
        for (std::uint64_t t = 0; t < count; ++t) {
            if (!triangles[t].alive) continue;
            for (std::uint32_t slot = 0; slot < 3; ++slot) {
                if (triangles[t].neighbours[slot] == kNone || triangles[t].constrained[slot]) continue;
                const std::uint64_t d = apexAcross(t, slot);
                if (!inCircumcircle(t, gridPoints[d])) continue;
                flipEdge(t, slot);
                flipped = true;
                break;
            }
        }
        if (!flipped) return;
    }
}

void ConstrainedTriangulation::markInterior() {
    const std::uint64_t count = triangles.size();
    const std::uint64_t firstEnclosing = inputPointCount;
    // Nesting depths are small; 32 bits halve this list, which is alive at
    // the construction's peak.
    std::vector<std::int32_t> depth(count, -1);
    std::deque<std::uint64_t> queue;
    const auto enclosing = [&](std::uint64_t v) { return v >= firstEnclosing && v < firstEnclosing + 3; };
    for (std::uint64_t t = 0; t < count; ++t) {
        if (!triangles[t].alive) continue;
        const auto& v = triangles[t].vertices;
        if (!std::any_of(v.begin(), v.end(), enclosing)) continue;
        depth[t] = 0;
        queue.push_back(t);
    }
    // A 0-1 breadth-first search: crossing a loop edge costs one.
    while (!queue.empty()) {
        const std::uint64_t t = queue.front();
        queue.pop_front();
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            const std::int64_t next = triangles[t].neighbours[slot];
            if (next == kNone) continue;
            const std::uint64_t u = static_cast<std::uint64_t>(next);
            const bool crossesLoop = triangles[t].constrained[slot] != 0;
            const std::int32_t candidate = depth[t] + (crossesLoop ? 1 : 0);
            if (depth[u] != -1 && depth[u] <= candidate) continue;
            depth[u] = candidate;
            if (crossesLoop) {
                queue.push_back(u);
            } else {
                queue.push_front(u);
            }
        }
    }
    for (std::uint64_t t = 0; t < count; ++t) {
        if (!triangles[t].alive) continue;
        triangles[t].interior = depth[t] >= 0 && depth[t] % 2 == 1 ? 1 : 0;
    }
}

bool ConstrainedTriangulation::encroachesConstraint(Point2 grid, std::uint64_t t) const {
    std::vector<std::uint64_t> explored{t};
    std::vector<std::uint64_t> pending{t};
    while (!pending.empty()) {
        const std::uint64_t current = pending.back();
        pending.pop_back();
        const ConstrainedTriangle& triangle = triangles[current];
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            if (triangle.constrained[slot]) {
                const Point2 e1 = gridPoints[triangle.vertices[nextSlot(slot)]];
                const Point2 e2 = gridPoints[triangle.vertices[previousSlot(slot)]];
                if ((e1.x - grid.x) * (e2.x - grid.x) + (e1.y - grid.y) * (e2.y - grid.y) <= 0.0) return true;
                continue;
            }
            const std::int64_t next = triangle.neighbours[slot];
            if (next == kNone) continue;
            const std::uint64_t u = static_cast<std::uint64_t>(next);
            if (std::find(explored.begin(), explored.end(), u) != explored.end()) continue;
            if (!inCircumcircle(u, grid)) continue;
            explored.push_back(u);
            pending.push_back(u);
        }
    }
    return false;
}

PointInsertion ConstrainedTriangulation::insertPoint(Point2 point, bool checkEncroachment) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    const Point2 grid{std::round((point.x - originX) * scale), std::round((point.y - originY) * scale)};
    if (!(grid.x >= 0.0 && grid.x <= kGridSize && grid.y >= 0.0 && grid.y <= kGridSize)) return {};
    const PointLocation location = locate(grid);
    if (location.vertex != kNone) return {};
    const ConstrainedTriangle& triangle = triangles[location.triangle];
    if (!triangle.interior) return {};
    if (location.position < 3 && triangle.constrained[location.position]) return {};
    if (checkEncroachment && encroachesConstraint(grid, location.triangle)) return {};
    const std::uint64_t index = points.size();
    gridPoints.push_back(grid);
    points.push_back({grid.x / scale + originX, grid.y / scale + originY});
    vertexTriangle.push_back(kNone);
    hint = insertVertex(index, location);
    return {index, true};
}

std::vector<std::array<std::uint64_t, 3>> ConstrainedTriangulation::interiorTriangles() const {
    std::vector<std::array<std::uint64_t, 3>> result;
    for (const ConstrainedTriangle& triangle : triangles) {
        if (triangle.alive && triangle.interior) result.push_back(triangle.vertices);
    }
    return result;
}

}  // namespace morvi::display
