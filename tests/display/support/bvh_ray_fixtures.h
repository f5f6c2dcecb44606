#pragma once
// Triangles and rays with three ways of finding a ray's nearest hit in a
// display triangle hierarchy: the stackless walk by skip indices, the stack
// walk by right-child links, and brute force. The tests compare them and the
// benchmarks time them; free of any test framework.

#include "display/display_triangle_bvh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace morvi::display::test {

struct TestTriangle {
    std::array<double, 3> v[3];
};

struct TestRay {
    std::array<double, 3> origin;
    std::array<double, 3> direction;
};

struct TestHit {
    std::uint32_t triangle = std::numeric_limits<std::uint32_t>::max();
    double t = std::numeric_limits<double>::infinity();
    double u = 0;
    double v = 0;
};

inline DisplayBvhBox triangleBox(const TestTriangle& triangle) {
    DisplayBvhBox box;
    for (const auto& vertex : triangle.v) {
        for (int axis = 0; axis < 3; ++axis) {
            box.minimum[axis] = std::min(box.minimum[axis], vertex[axis]);
            box.maximum[axis] = std::max(box.maximum[axis], vertex[axis]);
        }
    }
    return box;
}

// Moeller-Trumbore; a hit replaces `hit` when nearer, or equally near with a
// lower triangle index, so that every walk order gives the same answer.
inline void intersectTestTriangle(const TestRay& ray, const TestTriangle& tri, std::uint32_t index, TestHit& hit) {
    const auto sub = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const auto e1 = sub(tri.v[1], tri.v[0]);
    const auto e2 = sub(tri.v[2], tri.v[0]);
    const auto p = cross(ray.direction, e2);
    const double det = dot(e1, p);
    if (std::abs(det) < 1e-300) {
        return;
    }
    const double inv = 1.0 / det;
    const auto s = sub(ray.origin, tri.v[0]);
    const double u = dot(s, p) * inv;
    if (u < 0.0 || u > 1.0) {
        return;
    }
    const auto q = cross(s, e1);
    const double v = dot(ray.direction, q) * inv;
    if (v < 0.0 || u + v > 1.0) {
        return;
    }
    const double t = dot(e2, q) * inv;
    if (!(t > 0.0)) {
        return;
    }
    if (t < hit.t || (t == hit.t && index < hit.triangle)) {
        hit = {index, t, u, v};
    }
}

// Entry distance of the ray into the node's box, widened so that rounding
// never culls a box whose triangle the ray hits; NaN on a miss, so that
// every comparison with it fails. `inverse` is 1 / direction per axis.
inline double enterTestBox(const TestRay& ray, const double inverse[3], const DisplayBvhNode& node) {
    double near = 0.0;
    double far = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        double t0 = (node.minimum[axis] - ray.origin[axis]) * inverse[axis];
        double t1 = (node.maximum[axis] - ray.origin[axis]) * inverse[axis];
        if (std::isnan(t0) || std::isnan(t1)) {
            continue;  // origin on the slab plane of a parallel ray
        }
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        near = std::max(near, t0);
        far = std::min(far, t1 * (1 + 1e-12) + 1e-12);
    }
    return near <= far ? near : std::numeric_limits<double>::quiet_NaN();
}

inline double enterTestBox(const TestRay& ray, const DisplayBvhNode& node) {
    const double inverse[3] = {1.0 / ray.direction[0], 1.0 / ray.direction[1], 1.0 / ray.direction[2]};
    return enterTestBox(ray, inverse, node);
}

inline TestHit stacklessTestWalk(const DisplayTriangleBvh& tree, std::span<const TestTriangle> triangles,
                                 const TestRay& ray,
                                 std::uint32_t skipped = std::numeric_limits<std::uint32_t>::max()) {
    TestHit hit;
    const auto count = static_cast<std::uint32_t>(tree.nodes.size());
    std::uint32_t i = 0;
    while (i < count) {
        const DisplayBvhNode& node = tree.nodes[i];
        const double entry = enterTestBox(ray, node);
        if (!(entry <= hit.t * (1 + 1e-12))) {
            i = node.skipIndex;
        } else if (node.isLeaf()) {
            for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
                const std::uint32_t triangle = tree.primitiveOrder[node.firstPrimitive + k];
                if (triangle != skipped) {
                    intersectTestTriangle(ray, triangles[triangle], triangle, hit);
                }
            }
            i = node.skipIndex;
        } else {
            ++i;
        }
    }
    return hit;
}

inline TestHit stackTestWalk(const DisplayTriangleBvh& tree, std::span<const TestTriangle> triangles,
                             const TestRay& ray) {
    TestHit hit;
    if (tree.nodes.empty()) {
        return hit;
    }
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const DisplayBvhNode& node = tree.nodes[stack[--top]];
        if (!(enterTestBox(ray, node) <= hit.t * (1 + 1e-12))) {
            continue;
        }
        if (node.isLeaf()) {
            for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
                const std::uint32_t triangle = tree.primitiveOrder[node.firstPrimitive + k];
                intersectTestTriangle(ray, triangles[triangle], triangle, hit);
            }
            continue;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(&node - tree.nodes.data());
        stack[top++] = node.rightChild;
        stack[top++] = index + 1;
    }
    return hit;
}

// The stack walk visiting the nearer child first, so that far subtrees are
// culled by the hit found so far: the order a tracer uses for speed.
inline TestHit orderedStackTestWalk(const DisplayTriangleBvh& tree, std::span<const TestTriangle> triangles,
                                    const TestRay& ray) {
    TestHit hit;
    const double inverse[3] = {1.0 / ray.direction[0], 1.0 / ray.direction[1], 1.0 / ray.direction[2]};
    if (tree.nodes.empty() || !(enterTestBox(ray, inverse, tree.nodes[0]) >= 0.0)) {
        return hit;
    }
    struct Entry {
        std::uint32_t node;
        double entry;
    };
    Entry stack[64];
    int top = 0;
    stack[top++] = {0, 0.0};
    while (top > 0) {
        const Entry current = stack[--top];
        if (current.entry > hit.t * (1 + 1e-12)) {
            continue;
        }
        const DisplayBvhNode& node = tree.nodes[current.node];
        if (node.isLeaf()) {
            for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
                const std::uint32_t triangle = tree.primitiveOrder[node.firstPrimitive + k];
                intersectTestTriangle(ray, triangles[triangle], triangle, hit);
            }
            continue;
        }
        const std::uint32_t left = current.node + 1;
        const std::uint32_t right = node.rightChild;
        const double leftEntry = enterTestBox(ray, inverse, tree.nodes[left]);
        const double rightEntry = enterTestBox(ray, inverse, tree.nodes[right]);
        const bool leftHit = leftEntry >= 0.0;
        const bool rightHit = rightEntry >= 0.0;
        if (leftHit && rightHit) {
            const bool leftFirst = leftEntry <= rightEntry;
            stack[top++] = leftFirst ? Entry{right, rightEntry} : Entry{left, leftEntry};
            stack[top++] = leftFirst ? Entry{left, leftEntry} : Entry{right, rightEntry};
        } else if (leftHit) {
            stack[top++] = {left, leftEntry};
        } else if (rightHit) {
            stack[top++] = {right, rightEntry};
        }
    }
    return hit;
}

inline TestHit bruteForceTestHit(std::span<const TestTriangle> triangles, const TestRay& ray) {
    TestHit hit;
    for (std::uint32_t i = 0; i < triangles.size(); ++i) {
        intersectTestTriangle(ray, triangles[i], i, hit);
    }
    return hit;
}

// Random triangles of about `size` in a 10-unit cube; vertices are floats so that a
// float-based reference tracer sees exactly the same triangles.
inline std::vector<TestTriangle> randomTestTriangles(std::size_t count, unsigned seed, double size = 1.5) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<TestTriangle> triangles(count);
    for (TestTriangle& triangle : triangles) {
        const std::array<double, 3> centre = {unit(random) * 10, unit(random) * 10, unit(random) * 10};
        for (auto& vertex : triangle.v) {
            for (int axis = 0; axis < 3; ++axis) {
                vertex[axis] = static_cast<float>(centre[axis] + (unit(random) - 0.5) * size);
            }
        }
    }
    return triangles;
}

// Rays from around the cube, half of them aimed at a triangle's centre.
inline std::vector<TestRay> randomTestRays(std::size_t count, std::span<const TestTriangle> triangles,
                                           unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<TestRay> rays(count);
    for (std::size_t i = 0; i < count; ++i) {
        TestRay& ray = rays[i];
        for (int axis = 0; axis < 3; ++axis) {
            ray.origin[axis] = static_cast<float>(unit(random) * 30 - 10);
        }
        std::array<double, 3> target;
        if (i % 2 == 0) {
            const TestTriangle& aim = triangles[random() % triangles.size()];
            for (int axis = 0; axis < 3; ++axis) {
                target[axis] = (aim.v[0][axis] + aim.v[1][axis] + aim.v[2][axis]) / 3;
            }
        } else {
            for (int axis = 0; axis < 3; ++axis) {
                target[axis] = unit(random) * 10;
            }
        }
        double length = 0;
        for (int axis = 0; axis < 3; ++axis) {
            ray.direction[axis] = target[axis] - ray.origin[axis];
            length += ray.direction[axis] * ray.direction[axis];
        }
        length = std::sqrt(length);
        for (int axis = 0; axis < 3; ++axis) {
            ray.direction[axis] = static_cast<float>(ray.direction[axis] / length);
        }
    }
    return rays;
}

}  // namespace morvi::display::test
