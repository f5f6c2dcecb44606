#include "document/sketch/intersection/span_polynomial.h"

#include <cmath>
#include <numbers>

namespace morvi::document {

double SpanPolynomial::value(double u) const noexcept {
    double sum = 0.0;
    for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it) sum = sum * u + *it;
    return sum;
}

SpanPolynomial SpanPolynomial::derivative() const {
    SpanPolynomial result;
    for (std::size_t i = 1; i < coefficients.size(); ++i)
        result.coefficients.push_back(coefficients[i] * static_cast<double>(i));
    return result;
}

std::vector<double> spanSampleNodes(int degree) {
    std::vector<double> nodes;
    if (degree < 1) return {0.0};
    for (int i = 0; i <= degree; ++i) nodes.push_back(0.5 * (1.0 - std::cos(std::numbers::pi * i / degree)));
    nodes.front() = 0.0;
    nodes.back() = 1.0;
    return nodes;
}

SpanPolynomial interpolateSpanSamples(const std::vector<double>& nodes, const std::vector<double>& values) {
    // Newton's divided differences, then expanded into monomials from the
    // innermost factor out.
    std::vector<double> divided = values;
    const std::size_t n = nodes.size();
    for (std::size_t level = 1; level < n; ++level) {
        for (std::size_t i = n - 1; i >= level; --i)
            divided[i] = (divided[i] - divided[i - 1]) / (nodes[i] - nodes[i - level]);
    }
    SpanPolynomial result;
    if (n == 0) return result;
    result.coefficients = {divided[n - 1]};
    for (std::size_t k = n - 1; k-- > 0;) {
        std::vector<double> next(result.coefficients.size() + 1, 0.0);
        for (std::size_t i = 0; i < result.coefficients.size(); ++i) {
            next[i + 1] += result.coefficients[i];
            next[i] -= nodes[k] * result.coefficients[i];
        }
        next[0] += divided[k];
        result.coefficients = std::move(next);
    }
    return result;
}

std::vector<double> spanPolynomialRoots(const SpanPolynomial& polynomial) {
    SpanPolynomial trimmed = polynomial;
    while (!trimmed.coefficients.empty() && trimmed.coefficients.back() == 0.0) trimmed.coefficients.pop_back();
    const std::size_t size = trimmed.coefficients.size();
    if (size <= 1) return {};
    if (size == 2) {
        const double root = -trimmed.coefficients[0] / trimmed.coefficients[1];
        if (root > 0.0 && root < 1.0) return {root};
        return {};
    }
    std::vector<double> breakpoints{0.0};
    for (double critical : spanPolynomialRoots(trimmed.derivative())) breakpoints.push_back(critical);
    breakpoints.push_back(1.0);
    std::vector<double> roots;
    for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) {
        double left = breakpoints[i];
        double right = breakpoints[i + 1];
        double valueLeft = trimmed.value(left);
        if (!(valueLeft * trimmed.value(right) < 0.0)) continue;
        for (int step = 0; step < 64; ++step) {
            const double middle = 0.5 * (left + right);
            const double valueMiddle = trimmed.value(middle);
            if ((valueLeft < 0.0) != (valueMiddle < 0.0)) {
                right = middle;
            } else {
                left = middle;
                valueLeft = valueMiddle;
            }
        }
        roots.push_back(0.5 * (left + right));
    }
    return roots;
}

}  // namespace morvi::document
