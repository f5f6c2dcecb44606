#include "geometry/primitives/transform3.h"

namespace morvi::geometry {

namespace {

double determinantOf(const std::array<double, 16>& m) {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

}  // namespace

Transform3 Transform3::validated(const std::array<double, 16>& m) {
    for (double entry : m) {
        if (!isFinite(entry)) detail::throwInvalidArgument("Transform values must be finite");
    }
    if (m[12] != 0.0 || m[13] != 0.0 || m[14] != 0.0 || m[15] != 1.0)
        detail::throwInvalidArgument("Transform must be affine");
    if (!(determinantOf(m) > 1e-15)) detail::throwInvalidArgument("Transform must be invertible and right-handed");
    return Transform3(m);
}

Transform3 Transform3::identity() noexcept { return Transform3({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

Transform3 Transform3::fromMatrix(const std::array<double, 16>& rowMajor) { return validated(rowMajor); }

Transform3 Transform3::fromAxes(const Vector3& xColumn, const Vector3& yColumn, const Vector3& zColumn,
                                const Point3& origin) {
    return validated({xColumn.x(), yColumn.x(), zColumn.x(), origin.x(),  //
                      xColumn.y(), yColumn.y(), zColumn.y(), origin.y(),  //
                      xColumn.z(), yColumn.z(), zColumn.z(), origin.z(),  //
                      0.0, 0.0, 0.0, 1.0});
}

double Transform3::determinant() const noexcept { return determinantOf(m_); }

Point3 Transform3::applyToPoint(const Point3& p) const {
    const auto& m = m_;
    return Point3(m[0] * p.x() + m[1] * p.y() + m[2] * p.z() + m[3], m[4] * p.x() + m[5] * p.y() + m[6] * p.z() + m[7],
                  m[8] * p.x() + m[9] * p.y() + m[10] * p.z() + m[11]);
}

Vector3 Transform3::applyToVector(const Vector3& v) const {
    const auto& m = m_;
    return Vector3(m[0] * v.x() + m[1] * v.y() + m[2] * v.z(), m[4] * v.x() + m[5] * v.y() + m[6] * v.z(),
                   m[8] * v.x() + m[9] * v.y() + m[10] * v.z());
}

Direction3 Transform3::applyToDirection(const Direction3& d) const { return Direction3(applyToVector(d.vector())); }

Transform3 Transform3::inverse() const {
    const auto& m = m_;
    const double d = determinant();
    if (!isFinite(d) || d <= 1e-15) detail::throwInvalidArgument("Transform is not invertible and right-handed");
    // Adjugate (transposed cofactors) of the linear part, each divided by d.
    const double i00 = (m[5] * m[10] - m[6] * m[9]) / d;
    const double i01 = -(m[1] * m[10] - m[2] * m[9]) / d;
    const double i02 = (m[1] * m[6] - m[2] * m[5]) / d;
    const double i10 = -(m[4] * m[10] - m[6] * m[8]) / d;
    const double i11 = (m[0] * m[10] - m[2] * m[8]) / d;
    const double i12 = -(m[0] * m[6] - m[2] * m[4]) / d;
    const double i20 = (m[4] * m[9] - m[5] * m[8]) / d;
    const double i21 = -(m[0] * m[9] - m[1] * m[8]) / d;
    const double i22 = (m[0] * m[5] - m[1] * m[4]) / d;
    requireFinite(m[3], m[7], m[11]);
    const double t0 = checkedValue(i00 * m[3] + i01 * m[7] + i02 * m[11]);
    const double t1 = checkedValue(i10 * m[3] + i11 * m[7] + i12 * m[11]);
    const double t2 = checkedValue(i20 * m[3] + i21 * m[7] + i22 * m[11]);
    return validated({i00, i01, i02, -t0, i10, i11, i12, -t1, i20, i21, i22, -t2, 0.0, 0.0, 0.0, 1.0});
}

bool operator==(const Transform3& a, const Transform3& b) noexcept {
    for (std::size_t k = 0; k < 16; ++k) {
        if (a.m_[k] != b.m_[k]) return false;
    }
    return true;
}

Transform3 operator*(const Transform3& a, const Transform3& b) {
    std::array<double, 16> product{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
            product[static_cast<std::size_t>(4 * r + c)] = sum;
        }
    }
    return Transform3::fromMatrix(product);
}

}  // namespace morvi::geometry
