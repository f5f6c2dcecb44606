#include "geometry/splines/bspline_basis.h"

#include "geometry/primitives/finite.h"

namespace morvi::geometry {

BasisValues::BasisValues(std::size_t count) : size_(count) {
    if (count > inlineCapacity) heap_.resize(count);
}

std::size_t lastNonEmptySpan(std::span<const double> knots, std::uint32_t degree, std::size_t controlCount) noexcept {
    // An unclamped end repeats knots[controlCount - 1] = knots[controlCount];
    // the empty spans there would give every basis function the value zero.
    std::size_t k = controlCount - 1;
    while (k > degree && !(knots[k + 1] > knots[k])) --k;
    return k;
}

std::size_t findKnotSpan(std::span<const double> knots, std::uint32_t degree, std::size_t controlCount,
                         double domainUpper, double t) noexcept {
    if (t == domainUpper) return lastNonEmptySpan(knots, degree, controlCount);
    // n - p <= 1, written so that it cannot wrap for a malformed count.
    if (controlCount <= static_cast<std::size_t>(degree) + 1) return degree;
    std::size_t low = degree;
    std::size_t high = controlCount;
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (t < knots[mid]) {
            high = mid;
        } else {
            low = mid;
        }
    }
    return low;
}

namespace {

// Runs the recurrence up to `degree` into `n`; when `lower` is given, copies
// the row of degree - 1 into it on the way.
void basisTriangle(std::size_t span, std::uint32_t degree, std::span<const double> knots, double t, double* n,
                   double* lower) {
    n[0] = 1.0;
    if (degree == 0) return;

    // left[j] and right[j] for j = 1 .. degree; kept inline like the values.
    double leftInline[BasisValues::inlineCapacity];
    double rightInline[BasisValues::inlineCapacity];
    std::vector<double> leftHeap;
    std::vector<double> rightHeap;
    double* left = leftInline;
    double* right = rightInline;
    if (degree + 1 > BasisValues::inlineCapacity) {
        leftHeap.resize(degree + 1);
        rightHeap.resize(degree + 1);
        left = leftHeap.data();
        right = rightHeap.data();
    }

    for (std::size_t j = 1; j <= degree; ++j) {
        if (lower != nullptr && j == degree) {
            for (std::size_t r = 0; r < degree; ++r) lower[r] = n[r];
        }
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            const double temp = d == 0.0 ? 0.0 : n[r] / d;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

}  // namespace

BasisValues bsplineBasisFunctions(std::size_t span, std::uint32_t degree, std::span<const double> knots, double t) {
    BasisValues values(static_cast<std::size_t>(degree) + 1);
    basisTriangle(span, degree, knots, t, values.data(), nullptr);
    return values;
}

BasisPair bsplineBasisWithLowerDegree(std::size_t span, std::uint32_t degree, std::span<const double> knots, double t) {
    BasisPair pair{BasisValues(static_cast<std::size_t>(degree) + 1), BasisValues(degree)};
    basisTriangle(span, degree, knots, t, pair.full.data(), pair.lower.data());
    return pair;
}

const KnotExpansionMessages surfaceKnotMessages{
    "B-spline surface knot values and multiplicities are inconsistent",
    "B-spline surface knots must be finite and strictly increasing",
    "B-spline surface multiplicity exceeds its degree limit",
    "B-spline surface expanded knots disagree with the control count",
};

const KnotExpansionMessages parameterCurveKnotMessages{
    "P-curve B-spline knots and multiplicities are inconsistent",
    "P-curve B-spline knots must be finite and strictly increasing",
    "P-curve B-spline multiplicity exceeds its degree limit",
    "P-curve B-spline expanded knots disagree with its control count",
};

std::vector<double> expandKnots(const std::vector<double>& knotValues, const std::vector<std::uint32_t>& multiplicities,
                                std::uint32_t degree, std::size_t controlCount, const KnotExpansionMessages& messages) {
    if (knotValues.size() < 2 || knotValues.size() != multiplicities.size())
        detail::throwInvalidArgument(messages.inconsistent);
    // Counted before anything is appended, so that hostile multiplicities
    // cannot make the vector grow without bound.
    const std::uint64_t limit = static_cast<std::uint64_t>(degree) + 1;
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < knotValues.size(); ++k) {
        if (!isFinite(knotValues[k]) || (k > 0 && !(knotValues[k] > knotValues[k - 1])))
            detail::throwInvalidArgument(messages.notIncreasing);
        if (multiplicities[k] < 1 || multiplicities[k] > limit) detail::throwInvalidArgument(messages.multiplicity);
        total += multiplicities[k];
    }
    if (total != static_cast<std::uint64_t>(controlCount) + degree + 1)
        detail::throwInvalidArgument(messages.countMismatch);
    std::vector<double> knots;
    knots.reserve(static_cast<std::size_t>(total));
    for (std::size_t k = 0; k < knotValues.size(); ++k) knots.insert(knots.end(), multiplicities[k], knotValues[k]);
    return knots;
}

std::vector<double> expandSurfaceKnots(const std::vector<double>& knotValues,
                                       const std::vector<std::uint32_t>& multiplicities, std::uint32_t degree,
                                       std::size_t controlCount) {
    return expandKnots(knotValues, multiplicities, degree, controlCount, surfaceKnotMessages);
}

std::vector<double> derivativeKnotVector(const std::vector<double>& knots) {
    return std::vector<double>(knots.begin() + 1, knots.end() - 1);
}

}  // namespace morvi::geometry
