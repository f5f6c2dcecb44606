#pragma once

// The quadrature shared by the face volume terms.

#include <array>
#include <vector>

namespace morvi::geometry {
class AnalyticCurve;
}

namespace morvi::topology {

// Five-point Gauss-Legendre rule on [0, 1]; the weights sum to 1.
inline constexpr std::array<double, 5> volumeGaussNodes{0.04691007703066802, 0.23076534494715845, 0.5,
                                                        0.7692346550528415, 0.9530899229693319};
inline constexpr std::array<double, 5> volumeGaussWeights{0.1184634425280945, 0.23931433524968324,
                                                          0.28444444444444444, 0.23931433524968324,
                                                          0.1184634425280945};

// Ten-point Gauss-Legendre rule on [0, 1].
inline constexpr std::array<double, 10> volumeGaussNodes10{
    0.013046735741414128, 0.06746831665550773, 0.16029521585048778, 0.2833023029353764, 0.4255628305091844,
    0.5744371694908156,   0.7166976970646236,  0.8397047841495122,  0.9325316833444923, 0.9869532642585859};
inline constexpr std::array<double, 10> volumeGaussWeights10{
    0.03333567215434437, 0.07472567457529027, 0.10954318125799103, 0.13463335965499812, 0.14776211235737646,
    0.14776211235737646, 0.13463335965499812, 0.10954318125799103, 0.07472567457529027, 0.03333567215434437};

// The parameters at which [start, end] of the curve is cut into parts for
// quadrature, ends included, in the direction from start to end: `parts`
// equal parts, and on a spline curve its knots as well, so that no
// quadrature part straddles a break of smoothness.
[[nodiscard]] std::vector<double> curveQuadratureBreaks(const geometry::AnalyticCurve& curve, double start,
                                                        double end, int parts);

}  // namespace morvi::topology
