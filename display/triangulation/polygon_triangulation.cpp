#include "display/triangulation/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "display/tessellation/trimmed_face_triangulation.h"
#include "display/triangulation/constrained_triangulation.h"
#include "geometry/primitives/point3.h"

namespace morvi::display {
namespace {

int deadBandSign(double value) {
    if (value > kPolygonDeadBand) return 1;
    if (value < -kPolygonDeadBand) return -1;
    return 0;
}

bool withinWidenedBox(const Point2& p, const Point2& a, const Point2& b) {
    return p.x >= std::min(a.x, b.x) - kPolygonDeadBand && p.x <= std::max(a.x, b.x) + kPolygonDeadBand &&
           p.y >= std::min(a.y, b.y) - kPolygonDeadBand && p.y <= std::max(a.y, b.y) + kPolygonDeadBand;
}

bool nearlySamePoint(const Point2& a, const Point2& b) {
    return std::abs(a.x - b.x) <= kPolygonDeadBand && std::abs(a.y - b.y) <= kPolygonDeadBand;
}

double squaredLength(const Point2& a, const Point2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The working state of ear clipping: a cyclic list of point numbers in the
// counter-clockwise order, and for every vertex whether it is an ear. A
// vertex's ear status only changes when one of its neighbours is clipped
// (its triangle changes) or when the one point that blocked it goes; so
// each clip re-tests the two neighbours and the vertices that recorded the
// clipped point as their blocker, and the result is that of re-testing
// every vertex after every clip.
class EarClipper {
public:
    EarClipper(const std::vector<Point2>& points, std::vector<std::uint64_t> order)
        : points_(points), order_(std::move(order)) {
        const std::size_t n = order_.size();
        prev_.resize(n);
        next_.resize(n);
        blocker_.assign(n, kNoBlocker);
        diagonal_.assign(n, 0.0);
        isEar_.assign(n, false);
        alive_.assign(n, true);
        for (std::size_t k = 0; k < n; ++k) {
            prev_[k] = (k + n - 1) % n;
            next_[k] = (k + 1) % n;
        }
        blockedBy_.resize(n);
        remaining_ = n;
    }

    std::vector<PolygonTriangle> clip() {
        std::vector<PolygonTriangle> result;
        result.reserve(order_.size());
        for (std::size_t k = 0; k < order_.size(); ++k) classify(k);
        while (remaining_ > 3) {
            if (ears_.empty()) {
                throw std::invalid_argument("Planar display polygon cannot be triangulated deterministically");
            }
            const std::size_t j = ears_.begin()->second;
            const std::size_t p = prev_[j];
            const std::size_t q = next_[j];
            result.push_back({order_[p], order_[j], order_[q]});
            dropEar(j);
            alive_[j] = false;
            next_[p] = q;
            prev_[q] = p;
            --remaining_;
            std::vector<std::size_t> retest{p, q};
            for (std::size_t w : blockedBy_[j]) {
                if (alive_[w] && blocker_[w] == j) retest.push_back(w);
            }
            blockedBy_[j].clear();
            for (std::size_t w : retest) classify(w);
        }
        std::size_t a = 0;
        while (!alive_[a]) ++a;
        result.push_back({order_[a], order_[next_[a]], order_[next_[next_[a]]]});
        return result;
    }

private:
    static constexpr std::size_t kNoBlocker = std::numeric_limits<std::size_t>::max();

    const Point2& at(std::size_t k) const { return points_[order_[k]]; }

    void dropEar(std::size_t k) {
        if (!isEar_[k]) return;
        ears_.erase({diagonal_[k], k});
        isEar_[k] = false;
    }

    void classify(std::size_t j) {
        dropEar(j);
        blocker_[j] = kNoBlocker;
        const std::size_t p = prev_[j];
        const std::size_t q = next_[j];
        const Point2& a = at(p);
        const Point2& b = at(j);
        const Point2& c = at(q);
        if (!(turn(a, b, c) > kPolygonDeadBand)) return;
        for (std::size_t k = next_[q]; k != p; k = next_[k]) {
            const Point2& r = at(k);
            if (nearlySamePoint(r, a) || nearlySamePoint(r, b) || nearlySamePoint(r, c)) continue;
            if (turn(a, b, r) >= -kPolygonDeadBand && turn(b, c, r) >= -kPolygonDeadBand &&
                turn(c, a, r) >= -kPolygonDeadBand) {
                blocker_[j] = k;
                blockedBy_[k].push_back(j);
                return;
            }
        }
        diagonal_[j] = squaredLength(a, c);
        isEar_[j] = true;
        ears_.insert({diagonal_[j], j});
    }

    const std::vector<Point2>& points_;
    std::vector<std::uint64_t> order_;
    std::vector<std::size_t> prev_;
    std::vector<std::size_t> next_;
    std::vector<std::size_t> blocker_;
    std::vector<std::vector<std::size_t>> blockedBy_;
    std::vector<double> diagonal_;
    std::vector<bool> isEar_;
    std::vector<bool> alive_;
    // Ears by diagonal, then by list position: the first is the one to clip.
    std::set<std::pair<double, std::size_t>> ears_;
    std::size_t remaining_ = 0;
};

template <class Companion>
void bridgeHoleInto(std::vector<Point2>& outer, std::vector<Companion>& outerCompanion, std::vector<Point2> hole,
                    std::vector<Companion> holeCompanion, const std::vector<std::vector<Point2>>& pending) {
    if (signedArea(hole) > 0.0) {
        std::reverse(hole.begin(), hole.end());
        std::reverse(holeCompanion.begin(), holeCompanion.end());
    }
    const std::size_t m = hole.size();
    const std::size_t n = outer.size();
    if (m == 0 || n == 0) throw std::invalid_argument("Planar display hole has no visible bridge");
    std::size_t h = 0;
    for (std::size_t k = 1; k < m; ++k) {
        if (hole[k].x > hole[h].x || (hole[k].x == hole[h].x && hole[k].y < hole[h].y)) h = k;
    }
    const Point2 target = hole[h];
    std::size_t best = n;
    double bestLength = std::numeric_limits<double>::infinity();
    for (std::size_t o = 0; o < n; ++o) {
        const Point2 from = outer[o];
        bool blocked = false;
        for (std::size_t e = 0; e < n && !blocked; ++e) {
            const std::size_t f = (e + 1) % n;
            if (e == o || f == o) continue;
            blocked = segmentsIntersect(from, target, outer[e], outer[f]);
        }
        for (std::size_t e = 0; e < m && !blocked; ++e) {
            const std::size_t f = (e + 1) % m;
            if (e == h || f == h) continue;
            blocked = segmentsIntersect(from, target, hole[e], hole[f]);
        }
        const Point2 mid{(from.x + target.x) * 0.5, (from.y + target.y) * 0.5};
        for (const auto& other : pending) {
            if (blocked) break;
            for (std::size_t e = 0; e < other.size() && !blocked; ++e) {
                blocked = segmentsIntersect(from, target, other[e], other[(e + 1) % other.size()]);
            }
            blocked = blocked || pointInPolygon(mid, other);
        }
        if (blocked || !pointInPolygon(mid, outer)) continue;
        const double length = squaredLength(from, target);
        if (length < bestLength) {
            bestLength = length;
            best = o;
        }
    }
    if (best == n) throw std::invalid_argument("Planar display hole has no visible bridge");
    std::vector<Point2> merged;
    std::vector<Companion> mergedCompanion;
    merged.reserve(n + m + 2);
    mergedCompanion.reserve(n + m + 2);
    for (std::size_t k = 0; k <= best; ++k) {
        merged.push_back(outer[k]);
        mergedCompanion.push_back(outerCompanion[k]);
    }
    for (std::size_t k = 0; k <= m; ++k) {
        merged.push_back(hole[(h + k) % m]);
        mergedCompanion.push_back(holeCompanion[(h + k) % m]);
    }
    merged.push_back(outer[best]);
    mergedCompanion.push_back(outerCompanion[best]);
    for (std::size_t k = best + 1; k < n; ++k) {
        merged.push_back(outer[k]);
        mergedCompanion.push_back(outerCompanion[k]);
    }
    outer = std::move(merged);
    outerCompanion = std::move(mergedCompanion);
}

}  // namespace

double signedArea(const std::vector<Point2>& polygon) {
    const std::size_t n = polygon.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[(i + 1) % n];
        sum += p.x * q.y - q.x * p.y;
    }
    return 0.5 * sum;
}

double turn(const Point2& a, const Point2& b, const Point2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool segmentsIntersect(const Point2& p0, const Point2& p1, const Point2& q0, const Point2& q1) {
    const int o1 = deadBandSign(turn(p0, p1, q1));
    const int o2 = deadBandSign(turn(p0, p1, q0));
    const int o3 = deadBandSign(turn(q0, q1, p0));
    const int o4 = deadBandSign(turn(q0, q1, p1));
    if (o2 * o1 < 0 && o3 * o4 < 0) return true;
    if (o1 == 0 && withinWidenedBox(q1, p0, p1)) return true;
    if (o2 == 0 && withinWidenedBox(q0, p0, p1)) return true;
    if (o3 == 0 && withinWidenedBox(p0, q0, q1)) return true;
    if (o4 == 0 && withinWidenedBox(p1, q0, q1)) return true;
    return false;
}

bool pointInPolygon(const Point2& point, const std::vector<Point2>& polygon) {
    const std::size_t n = polygon.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& pi = polygon[i];
        const Point2& pj = polygon[(i + n - 1) % n];
        if ((point.y < pi.y) != (point.y < pj.y) && point.x < (point.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x) {
            inside = !inside;
        }
    }
    return inside;
}

std::vector<PolygonTriangle> earClipTriangles(const std::vector<Point2>& polygon) {
    const std::size_t n = polygon.size();
    if (n < 3) throw std::invalid_argument("Display polygon has fewer than three vertices");
    std::vector<std::uint64_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    if (signedArea(polygon) < 0.0) std::reverse(order.begin(), order.end());
    if (n == 3) return {{order[0], order[1], order[2]}};
    bool convex = true;
    for (std::size_t k = 0; k < n && convex; ++k) {
        convex =
            turn(polygon[order[(k + n - 1) % n]], polygon[order[k]], polygon[order[(k + 1) % n]]) > kPolygonDeadBand;
    }
    if (convex) {
        std::vector<PolygonTriangle> fan;
        fan.reserve(n - 2);
        for (std::size_t i = 1; i + 1 < n; ++i) fan.push_back({order[0], order[i], order[i + 1]});
        return fan;
    }
    return EarClipper(polygon, std::move(order)).clip();
}

void bridgeHoles(std::vector<Point2>& outer, std::vector<geometry::Point3>& outerCompanion, std::vector<Point2> hole,
                 std::vector<geometry::Point3> holeCompanion, const std::vector<std::vector<Point2>>& pending) {
    bridgeHoleInto(outer, outerCompanion, std::move(hole), std::move(holeCompanion), pending);
}

void bridgeHoles(std::vector<Point2>& outer, std::vector<std::uint64_t>& outerCompanion, std::vector<Point2> hole,
                 std::vector<std::uint64_t> holeCompanion, const std::vector<std::vector<Point2>>& pending) {
    bridgeHoleInto(outer, outerCompanion, std::move(hole), std::move(holeCompanion), pending);
}

std::optional<std::vector<PolygonTriangle>> fanFromCentroid(std::vector<Point2>& polygon,
                                                            std::vector<geometry::Point3>& points) {
    const std::size_t n = polygon.size();
    if (n < 8 || points.size() != n) return std::nullopt;
    for (std::size_t k = 0; k < n; ++k) {
        if (!(turn(polygon[(k + n - 1) % n], polygon[k], polygon[(k + 1) % n]) > kPolygonDeadBand)) {
            return std::nullopt;
        }
    }
    double x = 0.0, y = 0.0, px = 0.0, py = 0.0, pz = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        x += polygon[k].x;
        y += polygon[k].y;
        px += points[k].x();
        py += points[k].y();
        pz += points[k].z();
    }
    const double count = static_cast<double>(n);
    const geometry::Point3 centre(px / count, py / count, pz / count);
    polygon.push_back({x / count, y / count});
    points.push_back(centre);
    std::vector<PolygonTriangle> fan;
    fan.reserve(n);
    for (std::size_t k = 0; k < n; ++k) fan.push_back({k, (k + 1) % n, n});
    return fan;
}

std::optional<std::vector<PolygonTriangle>> constrainedRegionTriangles(const std::vector<std::vector<Point2>>& loops) {
    try {
        const ConstrainedTriangulation triangulation(loops);
        if (!triangulationCoversLoops(triangulation, loops)) return std::nullopt;
        return triangulation.interiorTriangles();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::vector<PolygonTriangle> triangulatePolygon(const std::vector<Point2>& polygon) {
    const std::vector<Point2> copy = polygon;
    return earClipTriangles(copy);
}

std::vector<PolygonTriangle> triangulatePlanarRegion(const std::vector<std::vector<Point2>>& loops) {
    if (loops.empty() || loops.front().size() < 3) return {};
    try {
        if (loops.size() == 1) return earClipTriangles(loops.front());
        if (auto triangles = constrainedRegionTriangles(loops)) return *triangles;
        std::vector<Point2> merged = loops.front();
        std::vector<std::uint64_t> numbers(merged.size());
        for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = k;
        if (signedArea(merged) < 0.0) {
            std::reverse(merged.begin(), merged.end());
            std::reverse(numbers.begin(), numbers.end());
        }
        std::uint64_t next = numbers.size();
        for (std::size_t h = 1; h < loops.size(); ++h) {
            std::vector<std::uint64_t> holeNumbers(loops[h].size());
            for (auto& number : holeNumbers) number = next++;
            const std::vector<std::vector<Point2>> pending(loops.begin() + static_cast<std::ptrdiff_t>(h) + 1,
                                                           loops.end());
            bridgeHoles(merged, numbers, loops[h], std::move(holeNumbers), pending);
        }
        std::vector<PolygonTriangle> triangles = earClipTriangles(merged);
        for (PolygonTriangle& t : triangles) {
            for (std::uint64_t& index : t) index = numbers[index];
        }
        return triangles;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace morvi::display
