#pragma once

// 24-point Gauss-Legendre nodes and weights on [-1, 1], for tests that
// measure curves and faces independently of the kernel's own quadrature.

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace morvi::test {

struct GaussNode {
    double node = 0.0;
    double weight = 0.0;
};

// Built once by Newton's method on the Legendre polynomial.
inline const std::array<GaussNode, 24>& gaussLegendre24() {
    static const std::array<GaussNode, 24> rule = [] {
        constexpr int n = 24;
        std::array<GaussNode, n> nodes{};
        for (int i = 0; i < n; ++i) {
            double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
            double derivative = 0.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p0 = 1.0, p1 = x;
                for (int k = 2; k <= n; ++k) {
                    const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                derivative = n * (x * p1 - p0) / (x * x - 1.0);
                const double step = p1 / derivative;
                x -= step;
                if (std::abs(step) < 1e-16) break;
            }
            nodes[static_cast<std::size_t>(i)] = {x, 2.0 / ((1.0 - x * x) * derivative * derivative)};
        }
        return nodes;
    }();
    return rule;
}

}  // namespace morvi::test
