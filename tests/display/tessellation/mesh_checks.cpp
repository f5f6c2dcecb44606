#include "tests/display/tessellation/mesh_checks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "display/tessellation/display_mesh.h"

namespace morvi::display::testing {
namespace {

using Position = std::tuple<double, double, double>;

Position positionOf(const DisplayMesh& mesh, std::uint32_t index) {
    const geometry::Point3& p = mesh.vertices.at(index).position;
    return {p.x(), p.y(), p.z()};
}

std::array<double, 3> corner(const DisplayMesh& mesh, std::uint32_t index) {
    const geometry::Point3& p = mesh.vertices.at(index).position;
    return {p.x(), p.y(), p.z()};
}

std::array<double, 3> crossOf(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::array<double, 3> minus(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::filesystem::path buildTreeRoot() {
    std::filesystem::path at = std::filesystem::canonical("/proc/self/exe").parent_path();
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (std::filesystem::exists(at / "CMakeCache.txt")) return at;
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace

double meshVolume(const DisplayMesh& mesh) {
    double sum = 0.0;
    for (const DisplayTriangle& t : mesh.triangles) {
        const auto a = corner(mesh, t.a);
        const auto bc = crossOf(corner(mesh, t.b), corner(mesh, t.c));
        sum += a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
    }
    return sum / 6.0;
}

double meshArea(const DisplayMesh& mesh) {
    double sum = 0.0;
    for (const DisplayTriangle& t : mesh.triangles) {
        const auto a = corner(mesh, t.a);
        const auto n = crossOf(minus(corner(mesh, t.b), a), minus(corner(mesh, t.c), a));
        sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return sum;
}

std::size_t unpairedEdges(const DisplayMesh& mesh) {
    std::map<std::pair<Position, Position>, int> directed;
    for (const DisplayTriangle& t : mesh.triangles) {
        const std::uint32_t v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) ++directed[{positionOf(mesh, v[k]), positionOf(mesh, v[(k + 1) % 3])}];
    }
    std::size_t bad = 0;
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        const int back = reverse == directed.end() ? 0 : reverse->second;
        if (count != 1 || back != 1) ++bad;
    }
    return bad;
}

std::size_t trianglesAgainstNormals(const DisplayMesh& mesh) {
    std::size_t against = 0;
    for (const DisplayTriangle& t : mesh.triangles) {
        const auto a = corner(mesh, t.a);
        const auto n = crossOf(minus(corner(mesh, t.b), a), minus(corner(mesh, t.c), a));
        double dotSum = 0.0;
        for (std::uint32_t v : {t.a, t.b, t.c}) {
            const geometry::Vector3& normal = mesh.vertices[v].normal;
            dotSum += n[0] * normal.x() + n[1] * normal.y() + n[2] * normal.z();
        }
        if (dotSum < 0.0) ++against;
    }
    return against;
}

void writeMeshStl(const DisplayMesh& mesh, const std::string& name) {
    const std::filesystem::path folder = buildTreeRoot() / "test-output" / "tessellation";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (name + ".stl"));
    out.precision(17);
    out << "solid " << name << "\n";
    for (const DisplayTriangle& t : mesh.triangles) {
        const auto a = corner(mesh, t.a);
        const auto n = crossOf(minus(corner(mesh, t.b), a), minus(corner(mesh, t.c), a));
        out << "facet normal " << n[0] << ' ' << n[1] << ' ' << n[2] << "\nouter loop\n";
        for (std::uint32_t v : {t.a, t.b, t.c}) {
            const auto p = corner(mesh, v);
            out << "vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << "\n";
        }
        out << "endloop\nendfacet\n";
    }
    out << "endsolid " << name << "\n";
}

}  // namespace morvi::display::testing
