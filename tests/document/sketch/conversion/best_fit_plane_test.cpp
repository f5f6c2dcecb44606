#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "document/sketch/conversion/spatial_conversion.h"

#if MORVI_TEST_WITH_EIGEN
#include <Eigen/Eigenvalues>
#endif

namespace morvi::document {
namespace {

using geometry::Point3;
using geometry::Vector3;

// Points scattered about a plane through `centre` with a given spread along
// three orthogonal directions.
std::vector<Point3> cloud(std::mt19937_64& random, const Point3& centre, double a, double b, double c, int count) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const Vector3 u = Vector3(1, 2, 2) / 3.0;
    const Vector3 v = Vector3(2, 1, -2) / 3.0;
    const Vector3 w = Vector3(2, -2, 1) / 3.0;
    std::vector<Point3> points;
    for (int i = 0; i < count; ++i)
        points.push_back(centre + u * (a * unit(random)) + v * (b * unit(random)) + w * (c * unit(random)));
    return points;
}

#if MORVI_TEST_WITH_EIGEN
TEST(BestFitPlane, AgreesWithEigensOwnSelfAdjointSolver) {
    std::mt19937_64 random(20260111);
    const struct Spread {
        double a, b, c;
        int count;
    } spreads[] = {{10, 3, 0.1, 40}, {5, 4, 1, 9}, {100, 1, 1e-3, 200}, {2, 1.5, 0.7, 5}};
    for (const Spread& spread : spreads) {
        const std::vector<Point3> points = cloud(random, {7, -3, 12}, spread.a, spread.b, spread.c, spread.count);
        Eigen::Vector3d centroid = Eigen::Vector3d::Zero();
        for (const Point3& p : points) centroid += Eigen::Vector3d(p.x(), p.y(), p.z());
        centroid /= static_cast<double>(points.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        SymmetricMatrix3 matrix{};
        for (const Point3& p : points) {
            const Eigen::Vector3d d = Eigen::Vector3d(p.x(), p.y(), p.z()) - centroid;
            covariance += d * d.transpose();
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) matrix[i][j] = covariance(i, j);
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> reference(covariance);  // ascending eigenvalues

        const JacobiEigen3 jacobi = jacobiEigen3(matrix);
        std::vector<double> values{jacobi.diagonal[0][0], jacobi.diagonal[1][1], jacobi.diagonal[2][2]};
        std::sort(values.begin(), values.end());
        const double scale = reference.eigenvalues()(2);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(values[i], reference.eigenvalues()(i), 1e-12 * scale);

        const geometry::AxisPlacement3 plane = bestFitPlane(points);
        EXPECT_NEAR(plane.origin().x(), centroid.x(), 1e-12);
        EXPECT_NEAR(plane.origin().y(), centroid.y(), 1e-12);
        EXPECT_NEAR(plane.origin().z(), centroid.z(), 1e-12);
        const Eigen::Vector3d normal = reference.eigenvectors().col(0);
        const Eigen::Vector3d along = reference.eigenvectors().col(2);
        const Eigen::Vector3d axis(plane.axis().x(), plane.axis().y(), plane.axis().z());
        const Eigen::Vector3d x(plane.xDirection().x(), plane.xDirection().y(), plane.xDirection().z());
        EXPECT_NEAR(std::fabs(axis.dot(normal)), 1.0, 1e-12);
        EXPECT_NEAR(std::fabs(x.dot(along)), 1.0, 1e-12);
        // Oriented: the axis up, x from the first point towards the last.
        EXPECT_GT(axis.z(), 0.0);
        EXPECT_GE((points.back() - points.front()).x() * x.x() + (points.back() - points.front()).y() * x.y() +
                      (points.back() - points.front()).z() * x.z(),
                  0.0);
    }
}
#endif

TEST(BestFitPlane, FlatAndDegenerateClouds) {
    // Points in a plane y = 2: the axis is +y (its z is zero), x the longer spread.
    const geometry::AxisPlacement3 wall = bestFitPlane({{0, 2, 0}, {6, 2, 1}, {3, 2, -1}, {9, 2, 0}});
    EXPECT_NEAR(wall.axis().y(), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(wall.xDirection().x()), 1.0, 1e-2);
    EXPECT_GT(wall.xDirection().x(), 0.0);

    // One repeated point: every spread equal, the first index is the normal.
    const geometry::AxisPlacement3 dot = bestFitPlane({{1, 1, 1}, {1, 1, 1}});
    EXPECT_EQ(dot.axis().x(), 1.0);
    EXPECT_EQ(dot.xDirection().y(), 1.0);
    EXPECT_THROW((void)bestFitPlane({}), std::invalid_argument);
}

TEST(TransformedPlacement, StaysRightHandedAndMovesWithTheMap) {
    const geometry::AxisPlacement3 local(Point3(1, 2, 3), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 1, 0));
    const geometry::Transform3 turn = geometry::Transform3::fromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0});
    const geometry::AxisPlacement3 moved = transformedPlacement(turn, local);
    EXPECT_EQ(moved.origin(), Point3(3, 1, 3));
    EXPECT_NEAR(moved.xDirection().x(), -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(moved.axis().z(), 1.0, 1e-15);
}

}  // namespace
}  // namespace morvi::document
