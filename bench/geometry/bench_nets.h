#pragma once

// The nets and query points shared by our benchmarks and the reference ones.

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace morvi::bench {

struct NetShape {
    std::uint32_t degree;
    std::size_t controls;  // per direction
    bool rational;
};

struct BenchNet {
    std::uint32_t degree;
    std::size_t controls;
    std::vector<std::vector<double>> x, y, z, w;  // [row][column]
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
};

inline BenchNet makeNet(const NetShape& shape) {
    BenchNet net{shape.degree, shape.controls, {}, {}, {}, {}, {}, {}};
    std::mt19937 random(1234 + shape.degree);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    const std::size_t n = shape.controls;
    net.x.assign(n, std::vector<double>(n));
    net.y = net.x;
    net.z = net.x;
    net.w.assign(n, std::vector<double>(n, 1.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const double u = static_cast<double>(i);
            const double v = static_cast<double>(j);
            net.x[i][j] = u + jitter(random);
            net.y[i][j] = v + jitter(random);
            net.z[i][j] = 1.5 * std::sin(0.7 * u) * std::cos(0.5 * v) + jitter(random);
            if (shape.rational) net.w[i][j] = weight(random);
        }
    }
    const std::size_t spans = n - shape.degree;
    for (std::size_t s = 0; s <= spans; ++s) {
        net.knotValues.push_back(static_cast<double>(s) / static_cast<double>(spans));
        net.multiplicities.push_back(s == 0 || s == spans ? shape.degree + 1 : 1);
    }
    return net;
}

struct ParameterSample {
    double u;
    double v;
};

inline std::vector<ParameterSample> evaluationParameters(std::size_t count) {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ParameterSample> samples(count);
    for (ParameterSample& s : samples) s = {unit(random), unit(random)};
    return samples;
}

// Offsets applied to surface points to make inversion queries.
inline std::vector<std::array<double, 3>> queryOffsets(std::size_t count) {
    std::mt19937 random(7);
    std::normal_distribution<double> offset(0.0, 0.5);
    std::vector<std::array<double, 3>> offsets(count);
    for (auto& o : offsets) o = {offset(random), offset(random), offset(random)};
    return offsets;
}

inline const NetShape benchShapes[] = {
    {3, 12, false},  // bicubic
    {7, 16, false},  // degree 7
    {3, 12, true},   // rational bicubic
    {7, 16, true},   // rational degree 7
};

}  // namespace morvi::bench
