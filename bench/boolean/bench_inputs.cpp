#include "bench/boolean/bench_inputs.h"

#include <numbers>

namespace morvi::bench {

using topology::testing::box;
using topology::testing::regularPolygon;

std::vector<PrismShape> boxPair() { return {box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)}; }

std::vector<PrismShape> turnedPrismPair(std::size_t n) {
    PrismShape turned{regularPolygon(n, 2.0), 0, 2, {}};
    turned.turn = std::numbers::pi / static_cast<double>(n);
    turned.dz = 1.0;
    return {{regularPolygon(n, 2.0), 0, 2, {}}, turned};
}

std::vector<PrismShape> slottedPolyhedron(std::size_t faces) {
    return {{regularPolygon(faces - 2, 2.0), 0, 2, {}}, box(-0.25, -3, 1, 0.25, 3, 3)};
}

}  // namespace morvi::bench
