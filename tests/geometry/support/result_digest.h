#pragma once

// A running FNV-1a hash of results, word by word, for the tests that pin a
// stage's output bit for bit against recorded digests.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry::test {

class Digest {
public:
    void add(std::uint64_t word) {
        for (int k = 0; k < 8; ++k) {
            state_ ^= (word >> (8 * k)) & 0xffu;
            state_ *= 0x100000001b3ull;
        }
    }
    void add(double x) { add(std::bit_cast<std::uint64_t>(x)); }
    void add(const std::string& text) {
        add(static_cast<std::uint64_t>(text.size()));
        for (char c : text) add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    }
    void add(const ParameterBox& box) {
        for (const PatchInterval& x : box) {
            add(x.lo);
            add(x.hi);
        }
    }
    void add(const Point3& p) {
        add(p.x());
        add(p.y());
        add(p.z());
    }
    void add(const ParameterPoint2& p) {
        add(p.u);
        add(p.v);
    }
    void add(const std::vector<double>& values) {
        add(static_cast<std::uint64_t>(values.size()));
        for (double x : values) add(x);
    }
    template <class Point>
    void addPoints(const std::vector<Point>& points) {
        add(static_cast<std::uint64_t>(points.size()));
        for (const Point& p : points) add(p);
    }
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace morvi::geometry::test
