#include "topology/features/revolve/revolve_spline_nets.h"

#include <cmath>
#include <numbers>

#include "topology/features/revolve/revolve_frame.h"

namespace morvi::topology {

namespace {

const double kCircleNetWeight = std::cos(std::numbers::pi / 4.0);

}  // namespace

FullTurnCircleKnots fullTurnCircleKnots() {
    const double k = kCircleNetWeight;
    return {{0.0, 0.25, 0.5, 0.75, 1.0}, {3, 2, 2, 2, 3}, {1.0, k, 1.0, k, 1.0, k, 1.0, k, 1.0}};
}

std::array<geometry::Point3, 9> fullTurnCircleNet(const RevolveModelFrame& frame, const geometry::ParameterPoint2& p) {
    const double sigma = frame.sense();
    const geometry::Point3 foot = frame.axisFoot(p);
    std::array<geometry::Point3, 9> net{foot, foot, foot, foot, foot, foot, foot, foot, foot};
    for (std::size_t i = 0; i < 8; ++i) {
        const geometry::Point3 q =
            frame.rotateSketchPoint(p, sigma * 2.0 * std::numbers::pi * static_cast<double>(i) / 8.0);
        net[i] = i % 2 == 1 ? foot + (q - foot) / kCircleNetWeight : q;
    }
    net[8] = net[0];
    return net;
}

SegmentArc segmentArc(const RevolveModelFrame& frame, const geometry::ParameterPoint2& p, double a, double b) {
    const double h = std::cos((b - a) / 2.0);
    const geometry::Point3 foot = frame.axisFoot(p);
    SegmentArc arc{{frame.rotateSketchPoint(p, a), foot + (frame.rotateSketchPoint(p, (a + b) / 2.0) - foot) / h,
                    frame.rotateSketchPoint(p, b)},
                   h};
    return arc;
}

}  // namespace morvi::topology
