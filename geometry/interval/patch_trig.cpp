#include "geometry/interval/patch_trig.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace morvi::geometry {
namespace {

constexpr std::size_t kSlots = 8192;

struct PointSlot {
    std::uint64_t key = 0;
    PatchCosSin value;
    bool valid = false;
};

struct AngleSlot {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    PatchCosSin value;
    bool valid = false;
};

struct TrigTables {
    PointSlot points[kSlots];
    AngleSlot angles[kSlots];
};

// The tables are large, so a thread gets them on the heap the first time it
// needs them rather than in its static TLS block.
TrigTables& tables() {
    thread_local std::unique_ptr<TrigTables> instance = std::make_unique<TrigTables>();
    return *instance;
}

std::size_t pointSlotIndex(std::uint64_t b) {
    const std::uint64_t h = (b ^ (b >> 30)) * 0xbf58476d1ce4e5b9ULL;
    return static_cast<std::size_t>((h ^ (h >> 27)) & 0x1fff);
}

std::size_t angleSlotIndex(std::uint64_t l, std::uint64_t u) {
    std::uint64_t c = l ^ std::rotl(u, 23);
    c = (c ^ (c >> 30)) * 0xbf58476d1ce4e5b9ULL;
    return static_cast<std::size_t>((c ^ (c >> 27)) & 0x1fff);
}

// The quarter turn, enclosing pi / 2.
PatchInterval quarterTurn() {
    static const PatchInterval h = PatchInterval{topology::nextBelow(0.5), topology::nextAbove(0.5)} *
                                   PatchInterval{std::numbers::pi, topology::nextAbove(std::numbers::pi)};
    return h;
}

PatchInterval unitClamped(PatchInterval a) {
    if (a.lo <= -1.0) a.lo = -1.0;
    if (a.hi >= 1.0) a.hi = 1.0;
    return a;
}

int quadrantOf(long long k) { return static_cast<int>(((k % 4) + 4) % 4); }

constexpr PatchCosSin kFullRange{{-1.0, 1.0}, {-1.0, 1.0}};

// The product of two intervals by the signs of their ends: the same two end
// products the general rule takes as its extremes, without the other two.
// Rounding to nearest is monotone, so the extreme exact product rounds to
// the extreme rounded one; the series' operands stay below 1 in magnitude, so
// no product can overflow.
PatchInterval seriesProduct(const PatchInterval& a, const PatchInterval& b) {
    double lo;
    double hi;
    if (a.lo >= 0.0) {
        if (b.lo >= 0.0) {
            lo = a.lo * b.lo;
            hi = a.hi * b.hi;
        } else if (b.hi <= 0.0) {
            lo = a.hi * b.lo;
            hi = a.lo * b.hi;
        } else {
            lo = a.hi * b.lo;
            hi = a.hi * b.hi;
        }
    } else if (a.hi <= 0.0) {
        if (b.lo >= 0.0) {
            lo = a.lo * b.hi;
            hi = a.hi * b.lo;
        } else if (b.hi <= 0.0) {
            lo = a.hi * b.hi;
            hi = a.lo * b.lo;
        } else {
            lo = a.lo * b.hi;
            hi = a.lo * b.lo;
        }
    } else if (b.lo >= 0.0) {
        lo = a.lo * b.hi;
        hi = a.hi * b.hi;
    } else if (b.hi <= 0.0) {
        lo = a.hi * b.lo;
        hi = a.lo * b.lo;
    } else {
        lo = std::min(a.lo * b.hi, a.hi * b.lo);
        hi = std::max(a.lo * b.lo, a.hi * b.hi);
    }
    return {topology::nextBelow(lo), topology::nextAbove(hi)};
}

// The reciprocals of the series divisors 2n(2n + 1) and 2n(2n - 1), n = 1..12,
// as the division rule encloses them.
struct SeriesReciprocals {
    PatchInterval sine[13];
    PatchInterval cosine[13];

    SeriesReciprocals() {
        for (int n = 1; n <= 12; ++n) {
            sine[n] = reciprocal(pointInterval(static_cast<double>(2 * n * (2 * n + 1))));
            cosine[n] = reciprocal(pointInterval(static_cast<double>(2 * n * (2 * n - 1))));
        }
    }
};

// One-ulp outward steps of a finite non-zero double: the steps of the
// general rules once zero and the non-finite values are ruled out.
double belowNonZero(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return std::bit_cast<double>(x > 0.0 ? bits - 1 : bits + 1);
}

double aboveNonZero(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return std::bit_cast<double>(x > 0.0 ? bits + 1 : bits - 1);
}

// a × b for a of one sign and b > 0, neither end zero.
PatchInterval definiteTimesPositive(const PatchInterval& a, const PatchInterval& b) {
    if (a.lo > 0.0) return {belowNonZero(a.lo * b.lo), aboveNonZero(a.hi * b.hi)};
    return {belowNonZero(a.lo * b.hi), aboveNonZero(a.hi * b.lo)};
}

PatchInterval negatedNonZero(const PatchInterval& a) { return {belowNonZero(0.0 - a.hi), aboveNonZero(0.0 - a.lo)}; }

PatchInterval sumNonZero(const PatchInterval& a, const PatchInterval& b) {
    return {belowNonZero(a.lo + b.lo), aboveNonZero(a.hi + b.hi)};
}

// The reduced angle of one sign and at least 2^-20 in magnitude: every term
// keeps one sign and stays a normal number (the last above 2^-600), and the
// partial sums stay near r and near 1, so no bound ever rounds to zero and
// the general rules' steps are the plain ones above.
bool seriesStaysDefinite(const PatchInterval& r) { return r.lo >= 0x1p-20 || r.hi <= -0x1p-20; }

PatchCosSin computePointCosSin(double x) {
    if (!std::isfinite(x)) topology::throwNonFinitePatchArithmetic();
    const double turns = std::round(x / (std::numbers::pi / 2));
    // Past the 32-bit range the reduced angle cannot stay below 1 anyway.
    if (!(std::fabs(turns) < 2147483647.0)) return kFullRange;
    const auto k = static_cast<std::int32_t>(turns);
    const PatchInterval kh = static_cast<double>(k) * quarterTurn();
    const PatchInterval r = pointInterval(x) - kh;
    if (std::max(std::fabs(r.lo), std::fabs(r.hi)) > 1.0) return kFullRange;

    // A point cosine is computed for every new angle the cover meets, so the
    // series runs on the sign-selected product and divides by remembered
    // reciprocals; each step gives the very bounds of the general rules.
    static const SeriesReciprocals divisors;
    const PatchInterval r2 = seriesProduct(r, r);
    PatchInterval sineSum = r;
    PatchInterval sineTerm = r;
    PatchInterval cosineSum{1.0, 1.0};
    PatchInterval cosineTerm{1.0, 1.0};
    if (seriesStaysDefinite(r)) {
        for (int n = 1; n <= 12; ++n) {
            sineTerm = definiteTimesPositive(negatedNonZero(definiteTimesPositive(sineTerm, r2)), divisors.sine[n]);
            cosineTerm =
                definiteTimesPositive(negatedNonZero(definiteTimesPositive(cosineTerm, r2)), divisors.cosine[n]);
            sineSum = sumNonZero(sineSum, sineTerm);
            cosineSum = sumNonZero(cosineSum, cosineTerm);
        }
    } else {
        for (int n = 1; n <= 12; ++n) {
            sineTerm = seriesProduct(-seriesProduct(sineTerm, r2), divisors.sine[n]);
            cosineTerm = seriesProduct(-seriesProduct(cosineTerm, r2), divisors.cosine[n]);
            sineSum = sineSum + sineTerm;
            cosineSum = cosineSum + cosineTerm;
        }
    }
    // The first omitted terms are below 3e-27 for |r| <= 1.
    const PatchInterval s{topology::nextBelow(sineSum.lo - 3e-27), topology::nextAbove(sineSum.hi + 3e-27)};
    const PatchInterval c{topology::nextBelow(cosineSum.lo - 3e-27), topology::nextAbove(cosineSum.hi + 3e-27)};
    PatchCosSin result;
    switch (quadrantOf(k)) {
        case 0:
            result = {c, s};
            break;
        case 1:
            result = {-s, c};
            break;
        case 2:
            result = {-c, -s};
            break;
        default:
            result = {s, -c};
            break;
    }
    return {unitClamped(result.cos), unitClamped(result.sin)};
}

PatchCosSin computeAngleCosSin(double a, double b) {
    if (a < -128.0 || b > 128.0 || b - a >= 6.28) return kFullRange;
    const PatchInterval h = quarterTurn();
    PatchCosSin result = pointCosSin(a);
    if (b != a) {
        const PatchCosSin end = pointCosSin(b);
        result = {hull(result.cos, end.cos), hull(result.sin, end.sin)};
    }
    const auto first = static_cast<long long>(std::floor(a / (std::numbers::pi / 2))) - 2;
    const auto last = static_cast<long long>(std::ceil(b / (std::numbers::pi / 2))) + 2;
    for (long long k = first; k <= last; ++k) {
        const PatchInterval kh = static_cast<double>(k) * h;
        if (b < kh.lo || a > kh.hi) continue;
        switch (quadrantOf(k)) {
            case 0:
                result.cos.hi = 1.0;
                break;
            case 1:
                result.sin.hi = 1.0;
                break;
            case 2:
                result.cos.lo = -1.0;
                break;
            default:
                result.sin.lo = -1.0;
                break;
        }
    }
    return result;
}

}  // namespace

PatchCosSin pointCosSin(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    PointSlot& slot = tables().points[pointSlotIndex(bits)];
    if (slot.valid && slot.key == bits) return slot.value;
    const PatchCosSin value = computePointCosSin(x);
    slot = {bits, value, true};
    return value;
}

PatchCosSin angleCosSin(const PatchInterval& angles) {
    if (!std::isfinite(angles.lo) || !std::isfinite(angles.hi)) topology::throwNonFinitePatchArithmetic();
    if (angles.lo > angles.hi) throw std::invalid_argument("Invalid trigonometric interval");
    const auto lo = std::bit_cast<std::uint64_t>(angles.lo);
    const auto hi = std::bit_cast<std::uint64_t>(angles.hi);
    AngleSlot& slot = tables().angles[angleSlotIndex(lo, hi)];
    if (slot.valid && slot.lo == lo && slot.hi == hi) return slot.value;
    const PatchCosSin value = computeAngleCosSin(angles.lo, angles.hi);
    slot = {lo, hi, value, true};
    return value;
}

}  // namespace morvi::geometry
