#include "bench/boolean/curved_bench_cases.h"

#include <cmath>
#include <numbers>
#include <string>

#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::bench {

const std::vector<topology::testing::CurvedBooleanCase>& curvedBenchCases() {
    static const std::vector<topology::testing::CurvedBooleanCase> cases = [] {
        const std::string chosen[] = {"cylinder along x through cube, seam at 0.300000: union",
                                      "cylinder along x through cube, seam at 0.300000: cube minus cylinder",
                                      "cylinder along x through cube, seam at 0.300000: intersection",
                                      "crossing cylinders: union",
                                      "crossing cylinders: difference",
                                      "crossing cylinders: intersection",
                                      "box minus sphere at a corner, turned 0.300000 and tilted 0.400000",
                                      "sphere minus cylinder",
                                      "torus turned 0.200000 minus box",
                                      "spline lid box notched",
                                      "box minus two crossing cylinders at once"};
        std::vector<topology::testing::CurvedBooleanCase> picked;
        const std::vector<topology::testing::CurvedBooleanCase> all = topology::testing::curvedSolidBooleanCases();
        for (const std::string& name : chosen)
            for (const auto& c : all)
                if (c.name == name) picked.push_back(c);
        return picked;
    }();
    return cases;
}

double dimpledBlockVolume(std::size_t n) {
    const double count = static_cast<double>(n);
    return 4 * count * 4 * 2 - count * 2 * std::numbers::pi / 3;
}

topology::SolidUnionOperand dimpledBlockStep(const topology::SolidUnionResult& result, std::size_t step) {
    const topology::BodyId body = result.brep->storage.bodies.front().id;
    return topology::SolidUnionOperand{{1, 1000 + step}, result.brep, body, geometry::Transform3::identity()};
}

}  // namespace morvi::bench
