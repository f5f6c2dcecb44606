#include "geometry/enclosures/knot_spans.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/splines/bspline_basis.h"

namespace morvi::geometry {

std::size_t knotMultiplicity(std::span<const double> knots, double value) {
    return static_cast<std::size_t>(std::count(knots.begin(), knots.end(), value));
}

std::size_t patchSpan(std::span<const double> knots, std::size_t degree, std::size_t controlCount,
                      const PatchInterval& range) {
    // A knot vector of the wrong length would send the look-ups below past its end.
    if (controlCount <= degree || knots.size() != controlCount + degree + 1) {
        throw std::invalid_argument("Patch knot vector disagrees with its control count");
    }
    const double t0 = range.lo;
    const double t1 = range.hi;
    const double first = knots[degree];
    const double last = knots[controlCount];
    if (!(t0 >= first) || !(t1 <= last) || !(t0 <= t1)) {
        throw std::invalid_argument("Patch is outside the surface domain");
    }
    if (t0 == last && t1 == last) return lastNonEmptySpan(knots, static_cast<std::uint32_t>(degree), controlCount);
    const auto above = std::upper_bound(knots.begin(), knots.end(), t0);
    const std::size_t k = static_cast<std::size_t>(above - knots.begin()) - 1;
    if (k >= controlCount || t1 > knots[k + 1]) {
        throw std::invalid_argument("Patch crosses an interior knot");
    }
    if (first < t1 && t1 < last && knotMultiplicity(knots, t1) > degree) {
        throw std::invalid_argument("Discontinuous spline boundary requires separate face domains");
    }
    return k;
}

std::vector<PatchInterval> knotSpansOf(const PatchInterval& range, std::span<const double> knotValues,
                                       std::size_t budget) {
    std::vector<PatchInterval> pieces;
    double start = range.lo;
    for (const double d : knotValues) {
        if (!(range.lo < d && d < range.hi)) continue;
        if (pieces.size() + 1 >= budget) throw std::length_error("Knot-span budget exceeded");
        pieces.push_back({start, d});
        start = d;
    }
    pieces.push_back({start, range.hi});
    return pieces;
}

}  // namespace morvi::geometry
