#include "document/regeneration/move_body_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "document/features/body_operation_features.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

constexpr double kNoRotation = 1e-12;
constexpr double kHalfTurnBand = 1e-6;

// Rounded to 1e-9, never a negative zero.
double roundedToNano(double value) {
    const double rounded = std::round(value * 1e9) / 1e9;
    return rounded == 0.0 ? 0.0 : rounded;
}

double snappedAxisComponent(double c) {
    if (std::fabs(c) < kNoRotation) return 0.0;
    if (std::fabs(c - 1.0) <= kNoRotation) return 1.0;
    if (std::fabs(c + 1.0) <= kNoRotation) return -1.0;
    return c;
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Near a half turn the skew part vanishes, so the axis comes from the
// diagonal; that leaves its sign open, which the skew part still settles
// while it is not zero (at an exact half turn both signs are the same turn).
std::array<double, 3> rotationAxisOf(const Matrix3& r, double angle) {
    const std::array<double, 3> skew{r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};
    std::array<double, 3> axis = skew;
    if (std::numbers::pi - angle < kHalfTurnBand) {
        std::size_t largest = 0;
        for (std::size_t i = 0; i < 3; ++i) axis[i] = std::sqrt(std::max(0.0, (r[i][i] + 1.0) / 2.0));
        for (std::size_t i = 1; i < 3; ++i)
            if (axis[i] > axis[largest]) largest = i;
        for (std::size_t j = 0; j < 3; ++j)
            if (j != largest) axis[j] = (r[largest][j] + r[j][largest]) / (4.0 * axis[largest]);
        const double along = axis[0] * skew[0] + axis[1] * skew[1] + axis[2] * skew[2];
        if (along < 0.0)
            for (double& c : axis) c = -c;
    }
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& c : axis) c = snappedAxisComponent(c / length);
    return axis;
}

}  // namespace

std::optional<BodyOperationParameters> moveBodyParametersFromTransform(const BodyId& body,
                                                                       const geometry::Transform3& motion,
                                                                       const geometry::Point3& centre) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[std::size_t(i)][std::size_t(j)] = motion.at(i, j);
    // atan2 of the sine (half the skew part's length) and the cosine rather
    // than the arc cosine alone, which loses every turn below about 1e-8 rad
    // and most digits near a half turn.
    const double cosine = std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0) / 2.0, -1.0, 1.0);
    const double sine = std::hypot(r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]) / 2.0;
    const double angle = std::atan2(sine, cosine);
    std::array<double, 3> axis{0.0, 0.0, 1.0};
    if (angle > kNoRotation) axis = rotationAxisOf(r, angle);

    const std::array<double, 3> c{centre.x(), centre.y(), centre.z()};
    std::array<double, 3> offset{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double rotated = r[i][0] * c[0] + r[i][1] * c[1] + r[i][2] * c[2];
        offset[i] = roundedToNano(rotated + motion.at(int(i), 3) - c[i]);
    }

    BodyOperationParameters p;
    p.sources = {body};
    p.angle = roundedToNano(angle * 180.0 / std::numbers::pi);
    p.rotationCentre = {roundedToNano(c[0]), roundedToNano(c[1]), roundedToNano(c[2])};
    p.rotationDirection = {axis[0], axis[1], axis[2]};
    p.offset = {offset[0], offset[1], offset[2]};
    if (p.angle == 0.0 && offset[0] == 0.0 && offset[1] == 0.0 && offset[2] == 0.0) return std::nullopt;
    return p;
}

}  // namespace morvi::document
