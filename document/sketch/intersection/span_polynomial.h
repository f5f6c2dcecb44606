#pragma once

// A spline span above degree 3 is a polynomial that a cubic through four
// samples does not reproduce: its crossings and its extremes lie elsewhere.
// These helpers recover the span's own polynomial from samples and find the
// roots of it and of its derivatives.

#include <vector>

namespace morvi::document {

// Monomial coefficients in u over the span's unit interval, lowest first.
struct SpanPolynomial {
    std::vector<double> coefficients;

    [[nodiscard]] double value(double u) const noexcept;
    [[nodiscard]] SpanPolynomial derivative() const;
};

// degree + 1 sample positions in [0, 1] (Chebyshev-Lobatto: 0 first, 1
// last), where the sampled values pin down a polynomial of that degree well.
[[nodiscard]] std::vector<double> spanSampleNodes(int degree);

// The polynomial through (nodes[i], values[i]).
[[nodiscard]] SpanPolynomial interpolateSpanSamples(const std::vector<double>& nodes,
                                                    const std::vector<double>& values);

// The real roots strictly inside (0, 1), ascending: each bracketed between
// neighbouring roots of the derivative (or 0 and 1) and bisected. A root
// where the polynomial only touches zero is not found.
[[nodiscard]] std::vector<double> spanPolynomialRoots(const SpanPolynomial& polynomial);

}  // namespace morvi::document
