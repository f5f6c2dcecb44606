#pragma once
// Document meshes built directly in display coordinates for scene tests:
// boxes, tubes and triangle soups, every triangle with its own face id so
// that a hit names the triangle it came from.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "viewport/render_document_mesh.h"
#include "viewport/vec3.h"

namespace morvi::viewport::test {

inline RenderTriangle flatTriangle(const Vec3& a, const Vec3& b, const Vec3& c, std::uint64_t faceValue) {
    RenderTriangle triangle;
    triangle.positions = {a, b, c};
    const Vec3 n = normalized(cross(b - a, c - a));
    triangle.normals = {n, n, n};
    triangle.face = FaceId(7, faceValue);
    return triangle;
}

inline void closeMeshBounds(RenderDocumentMesh& mesh) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    mesh.minimum = {inf, inf, inf};
    mesh.maximum = {-inf, -inf, -inf};
    for (RenderTriangle& triangle : mesh.triangles) {
        triangle.body = mesh.body;
        for (const Vec3& p : triangle.positions) {
            mesh.minimum = {std::min(mesh.minimum.x, p.x), std::min(mesh.minimum.y, p.y), std::min(mesh.minimum.z, p.z)};
            mesh.maximum = {std::max(mesh.maximum.x, p.x), std::max(mesh.maximum.y, p.y), std::max(mesh.maximum.z, p.z)};
        }
    }
}

// Twelve outward-facing triangles; face values count up from firstFace.
inline RenderDocumentMesh boxMesh(const Vec3& lo, const Vec3& hi, std::uint64_t bodyValue, std::uint64_t firstFace = 1) {
    RenderDocumentMesh mesh;
    mesh.body = BodyId(3, bodyValue);
    const auto corner = [&](int i) { return Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}; };
    // Each quad counter-clockwise seen from outside.
    constexpr int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::uint64_t face = firstFace;
    for (const auto& q : kQuads) {
        mesh.triangles.push_back(flatTriangle(corner(q[0]), corner(q[1]), corner(q[2]), face++));
        mesh.triangles.push_back(flatTriangle(corner(q[0]), corner(q[2]), corner(q[3]), face++));
    }
    closeMeshBounds(mesh);
    return mesh;
}

// A closed tube along z: outer and inner walls of `sides` quads, and the two
// annular ends.
inline RenderDocumentMesh tubeMesh(double outer, double inner, double z0, double z1, int sides, std::uint64_t bodyValue) {
    RenderDocumentMesh mesh;
    mesh.body = BodyId(3, bodyValue);
    std::uint64_t face = 1;
    for (int i = 0; i < sides; ++i) {
        const double a0 = 2 * std::numbers::pi * i / sides;
        // The last quad closes on the first angle exactly: no crack at 2 pi.
        const double a1 = 2 * std::numbers::pi * ((i + 1) % sides) / sides;
        const auto at = [](double r, double a, double z) { return Vec3{r * std::cos(a), r * std::sin(a), z}; };
        const Vec3 o00 = at(outer, a0, z0), o10 = at(outer, a1, z0), o01 = at(outer, a0, z1), o11 = at(outer, a1, z1);
        const Vec3 i00 = at(inner, a0, z0), i10 = at(inner, a1, z0), i01 = at(inner, a0, z1), i11 = at(inner, a1, z1);
        mesh.triangles.push_back(flatTriangle(o00, o10, o11, face++));
        mesh.triangles.push_back(flatTriangle(o00, o11, o01, face++));
        mesh.triangles.push_back(flatTriangle(i00, i11, i10, face++));
        mesh.triangles.push_back(flatTriangle(i00, i01, i11, face++));
        mesh.triangles.push_back(flatTriangle(o01, o11, i11, face++));
        mesh.triangles.push_back(flatTriangle(o01, i11, i01, face++));
        mesh.triangles.push_back(flatTriangle(o00, i10, o10, face++));
        mesh.triangles.push_back(flatTriangle(o00, i00, i10, face++));
    }
    closeMeshBounds(mesh);
    return mesh;
}

// Long tubes leaning across the cut: every wall triangle's shadow along the
// inside ray spans the whole bundle, so a plain grid would list each one in
// almost every cell (about 1.6e9 entries for 40,000 triangles).
inline RenderDocumentMesh leaningTubeBundle(int tubes, int sides) {
    RenderDocumentMesh bundle;
    bundle.body = BodyId(3, 1);
    const double lean = 1.0;  // x grows by this much per unit of z
    for (int i = 0; i < tubes; ++i) {
        RenderDocumentMesh tube = tubeMesh(0.4, 0.2, -500, 500, sides, 1);
        const double cx = (i % 8) * 1.0;
        const double cy = (i / 8) * 1.0;
        for (RenderTriangle& t : tube.triangles) {
            for (Vec3& p : t.positions) p = {p.x + cx + lean * p.z, p.y + cy, p.z};
            bundle.triangles.push_back(t);
        }
    }
    closeMeshBounds(bundle);
    return bundle;
}

}  // namespace morvi::viewport::test
