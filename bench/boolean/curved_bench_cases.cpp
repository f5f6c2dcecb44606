#include "bench/boolean/curved_bench_cases.h"

#include <cmath>
#include <numbers>
#include <string>

#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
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

SplineSectorPair splineSectorPair(std::size_t k) {
    topology::testing::SectorShape shape;
    std::vector<topology::testing::RZ> corners;
    for (std::size_t i = 0; i < k; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(k);
        corners.push_back({3 + std::cos(angle), std::sin(angle)});
    }
    for (std::size_t i = 0; i < k; ++i)
        shape.profile.push_back(topology::testing::straightSide(corners[i], corners[(i + 1) % k]));
    shape.sweep = 1.8;
    const topology::testing::SectorSolid sector = topology::testing::makeSector(300, shape);
    // Stood up across the first one, so that the two tubes cross at right
    // angles in the middle of both, their axes half a radius apart (tubes of
    // one radius whose axes meet would meet in crossing curves).
    const geometry::Transform3 turned = topology::testing::translation(0, 1.5, 0.5) *
                                        topology::testing::rotationX(std::numbers::pi / 2) *
                                        topology::testing::rotationZ(-0.9);
    return {{topology::testing::freeformOperand(sector.brep, sector.body, 1),
             topology::testing::freeformOperand(sector.brep, sector.body, 2, turned)},
            turned};
}

}  // namespace morvi::bench
