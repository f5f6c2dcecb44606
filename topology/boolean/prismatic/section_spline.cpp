#include "topology/boolean/prismatic/section_spline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace morvi::topology::prismatic {

namespace {

constexpr double goldenRatioStep = 0.6180339887498949;
constexpr std::size_t searchIntervalBudget = 400000;
constexpr std::size_t maximumSplineMeetings = 64;
constexpr std::size_t maximumSectionDegree = 15;

// The basis functions of one knot span and their first derivatives; degree
// 15 at most, so everything lives on the stack.
struct SectionBasis {
    std::array<double, maximumSectionDegree + 1> values{};
    std::array<double, maximumSectionDegree + 1> derivatives{};
};

// Point, weighted point and weight of the homogeneous form (w x, w y, w).
struct HomogeneousSectionPoint {
    double x = 0.0;
    double y = 0.0;
    double w = 1.0;
};

// Boehm's knot insertion on the homogeneous control points of a spline
// that is being cut into a segment.
class SectionKnotInserter {
public:
    SectionKnotInserter(std::uint32_t degree, std::vector<double> knots, std::vector<HomogeneousSectionPoint> points)
        : degree_(degree), knots_(std::move(knots)), points_(std::move(points)) {}

    // Snaps `value` to the last knot within the domain length times 1e-12,
    // then inserts it until its multiplicity reaches the degree; returns the
    // snapped value.
    double insert(double value, double domainLength) {
        const double snapDistance = domainLength * 1e-12;
        for (const double knot : knots_) {
            if (std::fabs(knot - value) <= snapDistance) value = knot;
        }
        while (multiplicity(value) < degree_) insertOnce(value);
        return value;
    }

    [[nodiscard]] const std::vector<double>& knots() const noexcept { return knots_; }
    [[nodiscard]] const std::vector<HomogeneousSectionPoint>& points() const noexcept { return points_; }

private:
    [[nodiscard]] std::uint32_t multiplicity(double value) const {
        return static_cast<std::uint32_t>(std::count(knots_.begin(), knots_.end(), value));
    }

    void insertOnce(double value) {
        const std::size_t p = degree_;
        // k: the last knot index with knots[k] <= value, inside the control range.
        std::size_t k = p;
        while (k + 1 < points_.size() && knots_[k + 1] <= value) ++k;
        std::vector<HomogeneousSectionPoint> next;
        next.reserve(points_.size() + 1);
        for (std::size_t j = 0; j + p <= k; ++j) next.push_back(points_[j]);
        for (std::size_t j = k - p + 1; j <= k; ++j) {
            const double span = knots_[j + p] - knots_[j];
            const double alpha = span > 0.0 ? (value - knots_[j]) / span : 0.0;
            const HomogeneousSectionPoint& a = points_[j];
            const HomogeneousSectionPoint& b = points_[j - 1];
            next.push_back({alpha * a.x + (1.0 - alpha) * b.x, alpha * a.y + (1.0 - alpha) * b.y,
                            alpha * a.w + (1.0 - alpha) * b.w});
        }
        for (std::size_t j = k; j < points_.size(); ++j) next.push_back(points_[j]);
        knots_.insert(knots_.begin() + static_cast<std::ptrdiff_t>(k) + 1, value);
        points_ = std::move(next);
    }

    std::uint32_t degree_;
    std::vector<double> knots_;
    std::vector<HomogeneousSectionPoint> points_;
};

// Golden-section minimisation of g on [a, b]; the middle of the final bracket.
template <class Function>
double goldenSectionMinimum(const Function& g, double a, double b) {
    double c = b - goldenRatioStep * (b - a);
    double d = a + goldenRatioStep * (b - a);
    double gc = g(c);
    double gd = g(d);
    for (int iteration = 0; iteration < 80; ++iteration) {
        if (gc < gd) {
            b = d;
            d = c;
            gd = gc;
            c = b - goldenRatioStep * (b - a);
            gc = g(c);
        } else {
            a = c;
            c = d;
            gc = gd;
            d = a + goldenRatioStep * (b - a);
            gd = g(d);
        }
    }
    return 0.5 * (a + b);
}

}  // namespace

SectionSpline::SectionSpline(std::uint32_t degree, std::vector<double> knots, std::vector<SectionPoint> controlPoints,
                             std::vector<double> weights)
    : degree_(degree),
      knots_(std::move(knots)),
      controlPoints_(std::move(controlPoints)),
      weights_(std::move(weights)) {
    const std::size_t n = controlPoints_.size();
    if (degree_ < 1 || degree_ > maximumSectionDegree || n <= degree_ || knots_.size() != n + degree_ + 1 ||
        (!weights_.empty() && weights_.size() != n))
        throw std::invalid_argument("Invalid section spline");
    for (std::size_t i = 0; i < knots_.size(); ++i) {
        if (!std::isfinite(knots_[i]) || (i > 0 && !(knots_[i] >= knots_[i - 1])))
            throw std::invalid_argument("Invalid section spline knots");
    }
    if (!(domainEnd() > domainStart())) throw std::invalid_argument("Invalid section spline knots");
    double smallestWeight = 1.0;
    double largestWeight = 1.0;
    for (std::size_t i = 0; i < weights_.size(); ++i) {
        const double w = weights_[i];
        if (!(w > 0.0) || !std::isfinite(w)) throw std::invalid_argument("Invalid section spline weight");
        smallestWeight = i == 0 ? w : std::min(smallestWeight, w);
        largestWeight = i == 0 ? w : std::max(largestWeight, w);
    }
    double bound = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double span = knots_[i + degree_ + 1] - knots_[i + 1];
        if (!(span > 0.0)) continue;
        bound = std::max(bound, degree_ * distance(controlPoints_[i + 1], controlPoints_[i]) / span);
    }
    const double ratio = largestWeight / smallestWeight;
    derivativeBound_ = bound * ratio * ratio;
}

SectionSample SectionSpline::evaluate(double t) const {
    const std::size_t p = degree_;
    const std::size_t n = controlPoints_.size();
    t = std::isnan(t) ? domainStart() : std::clamp(t, domainStart(), domainEnd());

    // The span: knots[i] <= t < knots[i + 1]; the domain's end takes the last
    // span of positive length.
    std::size_t span = n - 1;
    if (t < knots_[n]) {
        std::size_t low = p;
        std::size_t high = n;
        span = (low + high) / 2;
        while (t < knots_[span] || t >= knots_[span + 1]) {
            if (t < knots_[span]) {
                high = span;
            } else {
                low = span;
            }
            span = (low + high) / 2;
        }
    } else {
        while (span > p && !(knots_[span] < knots_[span + 1])) --span;
    }

    // Cox-de Boor triangle; the row of degree p - 1 gives the derivatives.
    SectionBasis basis;
    std::array<double, maximumSectionDegree + 1> left{};
    std::array<double, maximumSectionDegree + 1> right{};
    std::array<double, maximumSectionDegree + 1> lower{};
    basis.values[0] = 1.0;
    for (std::size_t j = 1; j <= p; ++j) {
        if (j == p) lower = basis.values;
        left[j] = t - knots_[span + 1 - j];
        right[j] = knots_[span + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0.0 ? basis.values[r] / denominator : 0.0;
            basis.values[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        basis.values[j] = saved;
    }
    // N'_{k,p} = p (N_{k,p-1} / (u_{k+p} - u_k) - N_{k+1,p-1} / (u_{k+p+1} - u_{k+1})),
    // with the p non-zero lower functions at k = span - p + 1 ... span.
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t k = span - p + j;
        double value = 0.0;
        if (j >= 1) {
            const double d = knots_[k + p] - knots_[k];
            if (d > 0.0) value += lower[j - 1] / d;
        }
        if (j < p) {
            const double d = knots_[k + p + 1] - knots_[k + 1];
            if (d > 0.0) value -= lower[j] / d;
        }
        basis.derivatives[j] = static_cast<double>(p) * value;
    }

    SectionPoint point;
    SectionPoint derivative;
    if (weights_.empty()) {
        for (std::size_t j = 0; j <= p; ++j) {
            const SectionPoint& c = controlPoints_[span - p + j];
            point = point + c * basis.values[j];
            derivative = derivative + c * basis.derivatives[j];
        }
        return {point, derivative};
    }
    double w = 0.0;
    double wDerivative = 0.0;
    SectionPoint weighted;
    SectionPoint weightedDerivative;
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t k = span - p + j;
        const double wk = weights_[k];
        w += basis.values[j] * wk;
        wDerivative += basis.derivatives[j] * wk;
        weighted = weighted + controlPoints_[k] * (basis.values[j] * wk);
        weightedDerivative = weightedDerivative + controlPoints_[k] * (basis.derivatives[j] * wk);
    }
    point = weighted * (1.0 / w);
    derivative = (weightedDerivative - point * wDerivative) * (1.0 / w);
    return {point, derivative};
}

std::vector<double> SectionSpline::breaks(double a, double b) const {
    std::vector<double> values{a};
    for (const double knot : knots_) {
        if (knot > a && knot < b && knot > values.back()) values.push_back(knot);
    }
    values.push_back(b);
    return values;
}

SectionSpline SectionSpline::segment(double a, double b) const {
    if (!(a < b) || !(a >= domainStart()) || !(b <= domainEnd()))
        throw std::invalid_argument("Invalid section spline segment");
    std::vector<HomogeneousSectionPoint> homogeneous;
    homogeneous.reserve(controlPoints_.size());
    for (std::size_t i = 0; i < controlPoints_.size(); ++i) {
        const double w = weights_.empty() ? 1.0 : weights_[i];
        homogeneous.push_back({w * controlPoints_[i].x, w * controlPoints_[i].y, w});
    }
    SectionKnotInserter inserter(degree_, knots_, std::move(homogeneous));
    const double domainLength = domainEnd() - domainStart();
    const double first = inserter.insert(a, domainLength);
    const double last = inserter.insert(b, domainLength);

    const std::vector<double>& knots = inserter.knots();
    std::size_t g = 0;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (knots[i] <= first) g = i;
    }
    std::size_t m = knots.size() - 1;
    for (std::size_t i = knots.size(); i-- > 0;) {
        if (knots[i] >= last) m = i;
    }
    std::vector<double> segmentKnots(degree_ + 1, first);
    for (std::size_t i = g + 1; i < m; ++i) segmentKnots.push_back(knots[i]);
    segmentKnots.insert(segmentKnots.end(), degree_ + 1, last);
    std::vector<SectionPoint> points;
    std::vector<double> segmentWeights;
    for (std::size_t i = g - degree_; i < m; ++i) {
        const HomogeneousSectionPoint& h = inserter.points()[i];
        points.push_back({h.x / h.w, h.y / h.w});
        if (!weights_.empty()) segmentWeights.push_back(h.w);
    }
    return SectionSpline(degree_, std::move(segmentKnots), std::move(points), std::move(segmentWeights));
}

double SectionSpline::nearestParameter(double a, double b, SectionPoint p) const {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    auto distanceAt = [&](double t) { return distance(evaluate(t).point, p); };
    double best = lo;
    double bestDistance = distanceAt(lo);
    double step = hi - lo;
    const std::vector<double> spans = breaks(lo, hi);
    for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
        const double u = spans[k];
        const double v = spans[k + 1];
        for (int j = 0; j <= 16; ++j) {
            const double t = u + j * (v - u) / 16.0;
            const double d = distanceAt(t);
            if (d < bestDistance) {
                best = t;
                bestDistance = d;
                step = (v - u) / 16.0;
            }
        }
    }
    const double refined = goldenSectionMinimum(distanceAt, std::max(best - step, lo), std::min(best + step, hi));
    return distanceAt(refined) < bestDistance ? refined : best;
}

double SectionSpline::areaIntegral(double a, double b) const {
    static constexpr std::array<double, 4> nodes{0.1834346424956498, 0.525532409916329, 0.7966664774136267,
                                                 0.9602898564975363};
    static constexpr std::array<double, 4> nodeWeights{0.362683783378362, 0.3137066458778873, 0.2223810344533745,
                                                       0.1012285362903763};
    auto integrand = [this](double t) {
        const SectionSample e = evaluate(t);
        return e.point.x * e.derivative.y - e.point.y * e.derivative.x;
    };
    const int pieces = weights_.empty() ? 1 : 4;
    const std::vector<double> spans = breaks(std::min(a, b), std::max(a, b));
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
        const double width = (spans[k + 1] - spans[k]) / pieces;
        for (int piece = 0; piece < pieces; ++piece) {
            const double lower = spans[k] + piece * width;
            const double half = 0.5 * width;
            const double middle = lower + half;
            double part = 0.0;
            for (std::size_t q = 0; q < nodes.size(); ++q) {
                part += nodeWeights[q] * (integrand(middle - half * nodes[q]) + integrand(middle + half * nodes[q]));
            }
            sum += part * half;
        }
    }
    return a > b ? -sum : sum;
}

RayCrossingParity SectionSpline::rayCrossingParity(double a, double b, SectionPoint p) const {
    struct Interval {
        double e;
        double f;
        bool above0;
        bool above1;
    };
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double bound = derivativeBound_;
    const double finest = (hi - lo) * std::ldexp(1.0, -24);
    RayCrossingParity result;
    std::vector<Interval> stack{{lo, hi, evaluate(lo).point.y > p.y, evaluate(hi).point.y > p.y}};
    std::size_t examined = 0;
    while (!stack.empty()) {
        const Interval piece = stack.back();
        stack.pop_back();
        if (++examined > searchIntervalBudget) {
            result.ok = false;
            return result;
        }
        const double reach = (piece.f - piece.e) * bound / 2.0;
        const double middle = 0.5 * (piece.e + piece.f);
        const SectionPoint q = evaluate(middle).point;
        if (std::fabs(q.y - p.y) > reach) continue;
        if (p.x > q.x + reach) continue;
        const bool rightOfPoint = p.x < q.x - reach;
        if (rightOfPoint || piece.f - piece.e <= finest) {
            if (piece.above0 != piece.above1 && (rightOfPoint || q.x > p.x)) result.odd = !result.odd;
            continue;
        }
        const bool middleAbove = q.y > p.y;
        stack.push_back({middle, piece.f, middleAbove, piece.above1});
        stack.push_back({piece.e, middle, piece.above0, middleAbove});
    }
    return result;
}

SplineMeetingPairs splineMeetingPairs(const SectionSpline& first, double a1, double b1, const SectionSpline& second,
                                      double a2, double b2, double tolerance) {
    struct Box {
        double ulo;
        double uhi;
        double vlo;
        double vhi;
    };
    if (a1 > b1) std::swap(a1, b1);
    if (a2 > b2) std::swap(a2, b2);
    const double du = (b1 - a1) / 4096.0;
    const double dv = (b2 - a2) / 4096.0;
    const double eu = (b1 - a1) * 1e-15;
    const double ev = (b2 - a2) * 1e-15;
    const double bound1 = first.derivativeBound();
    const double bound2 = second.derivativeBound();
    SplineMeetingPairs result;
    std::vector<Box> stack{{a1, b1, a2, b2}};
    std::size_t examined = 0;
    while (!stack.empty()) {
        const Box box = stack.back();
        stack.pop_back();
        if (examined == searchIntervalBudget) {
            result.ok = false;
            return result;
        }
        ++examined;
        const double k = 0.5 * (box.ulo + box.uhi);
        const double m = 0.5 * (box.vlo + box.vhi);
        const double hu = (box.uhi - box.ulo) * bound1 / 2.0;
        const double hv = (box.vhi - box.vlo) * bound2 / 2.0;
        if (distance(first.evaluate(k).point, second.evaluate(m).point) > hu + hv + tolerance) continue;
        if (box.uhi - box.ulo <= du && box.vhi - box.vlo <= dv) {
            double u = k;
            double v = m;
            for (int step = 0; step < 60; ++step) {
                const SectionSample s1 = first.evaluate(u);
                const SectionSample s2 = second.evaluate(v);
                const SectionPoint d1 = s1.derivative;
                const SectionPoint d2 = s2.derivative;
                const SectionPoint gap = s1.point - s2.point;
                const double epsilon = 1e-12 * (dot(d1, d1) + dot(d2, d2)) + 1e-300;
                const double a11 = dot(d1, d1) + epsilon;
                const double a12 = -dot(d1, d2);
                const double a22 = dot(d2, d2) + epsilon;
                const double r1 = -dot(d1, gap);
                const double r2 = dot(d2, gap);
                const double determinant = a11 * a22 - a12 * a12;
                if (!(determinant > 0.0)) break;
                const double stepU = (r1 * a22 - a12 * r2) / determinant;
                const double stepV = (a11 * r2 - a12 * r1) / determinant;
                u = std::clamp(u + stepU, a1, b1);
                v = std::clamp(v + stepV, a2, b2);
                if (std::fabs(stepU) <= eu && std::fabs(stepV) <= ev) break;
            }
            if (distance(first.evaluate(u).point, second.evaluate(v).point) > tolerance) continue;
            const bool known = std::any_of(result.pairs.begin(), result.pairs.end(), [&](const auto& pair) {
                return std::fabs(pair.first - u) <= du && std::fabs(pair.second - v) <= dv;
            });
            if (known) continue;
            result.pairs.emplace_back(u, v);
            if (result.pairs.size() > maximumSplineMeetings) {
                result.ok = false;
                return result;
            }
            continue;
        }
        if (hv <= hu && box.uhi - box.ulo > du) {
            stack.push_back({k, box.uhi, box.vlo, box.vhi});
            stack.push_back({box.ulo, k, box.vlo, box.vhi});
        } else {
            stack.push_back({box.ulo, box.uhi, m, box.vhi});
            stack.push_back({box.ulo, box.uhi, box.vlo, m});
        }
    }
    std::sort(result.pairs.begin(), result.pairs.end());
    return result;
}

BoundedRoots boundedRoots(const std::function<double(double)>& f, double a, double b, double speedBound,
                          double tolerance) {
    struct Interval {
        double m;
        double o;
        double fm;
        double fo;
    };
    struct Candidate {
        double lower;
        double upper;
    };
    const double w = (b - a) / 4096.0;
    BoundedRoots result;
    std::vector<Candidate> candidates;
    std::vector<Interval> stack{{a, b, f(a), f(b)}};
    std::size_t examined = 0;
    while (!stack.empty()) {
        const Interval piece = stack.back();
        stack.pop_back();
        if (++examined > searchIntervalBudget) {
            result.ok = false;
            return result;
        }
        const double t = 0.5 * (piece.m + piece.o);
        const double v = f(t);
        if (std::fabs(v) > (piece.o - piece.m) * speedBound / 2.0 + tolerance) continue;
        if (piece.o - piece.m <= w) {
            if ((piece.fm > 0.0) == (piece.fo > 0.0)) {
                if (!candidates.empty() && !(piece.m > candidates.back().upper)) {
                    candidates.back().upper = std::max(candidates.back().upper, piece.o);
                } else {
                    candidates.push_back({piece.m, piece.o});
                }
                continue;
            }
            double lo = piece.m;
            double hi = piece.o;
            const bool loPositive = piece.fm > 0.0;
            for (int halving = 0; halving < 64; ++halving) {
                const double mid = 0.5 * (lo + hi);
                if (mid <= lo || mid >= hi) break;
                if ((f(mid) > 0.0) == loPositive) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            result.roots.push_back(0.5 * (lo + hi));
            continue;
        }
        stack.push_back({t, piece.o, v, piece.fo});
        stack.push_back({piece.m, t, piece.fm, v});
    }
    for (const Candidate& candidate : candidates) {
        const double u =
            goldenSectionMinimum([&](double x) { return std::fabs(f(x)); }, candidate.lower, candidate.upper);
        if (std::fabs(f(u)) <= tolerance) result.roots.push_back(u);
    }
    std::sort(result.roots.begin(), result.roots.end());
    std::vector<double> kept;
    for (const double root : result.roots) {
        if (kept.empty() || root - kept.back() > w) kept.push_back(root);
    }
    result.roots = std::move(kept);
    return result;
}

double sectionCircleFraction(SectionPoint centre, double startAngle, double sweep, SectionPoint p, bool wrapRule) {
    constexpr double turn = 2.0 * std::numbers::pi;
    double d = std::atan2(p.y - centre.y, p.x - centre.x) - startAngle;
    if (sweep > 0.0) {
        while (d < -1e-10) d += turn;
        while (d > turn + 1e-10) d -= turn;
    } else {
        while (d > 1e-10) d -= turn;
        while (d < -(turn + 1e-10)) d += turn;
    }
    if (wrapRule && std::fabs(sweep) < turn - 1e-10 && std::fabs(d) > turn - 1e-10) d -= std::copysign(turn, d);
    return d / sweep;
}

}  // namespace morvi::topology::prismatic
