#include "tests/display/tessellation/mesh_checks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>
#include <variant>

#include "display/tessellation/display_mesh.h"
#include "geometry/primitives/vector_angle.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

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

struct ExactSurface {
    const geometry::AnalyticSurface& surface;
    // Signed distance and unit outward-side normal of the surface there.
    std::optional<std::pair<double, geometry::Vector3>> at(const geometry::Point3& p) const {
        return std::visit(
            [&p](const auto& s) -> std::optional<std::pair<double, geometry::Vector3>> {
                using Surface = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<Surface, geometry::PlanarSurface>) {
                    const geometry::Vector3 n = s.placement().axis().vector();
                    return std::make_pair(geometry::dot(p - s.placement().origin(), n), n);
                } else if constexpr (std::is_same_v<Surface, geometry::BSplineSurface> ||
                                     std::is_same_v<Surface, geometry::RationalBSplineSurface> ||
                                     std::is_same_v<Surface, geometry::RevolutionSurface>) {
                    return std::nullopt;
                } else {
                    return std::make_pair(s.signedDistance(p), s.normalAt(p).vector());
                }
            },
            surface.value());
    }
};

}  // namespace

SurfaceDeviation surfaceDeviation(const topology::Brep& brep, const DisplayMesh& mesh) {
    SurfaceDeviation deviation;
    const double size = (*mesh.boundsMax - *mesh.boundsMin).length();
    std::map<DisplayFaceId, std::pair<const geometry::AnalyticSurface*, double>> faces;
    for (const topology::Face& face : brep.storage.faces) {
        faces[face.id] = {brep.findSurface(face.surface), face.sameSense ? 1.0 : -1.0};
    }
    for (const DisplayTriangle& t : mesh.triangles) {
        const auto& [surface, sense] = faces.at(t.face);
        const ExactSurface exact{*surface};
        const std::uint32_t v[3] = {t.a, t.b, t.c};
        geometry::Vector3 normalSum(0, 0, 0);
        for (int k = 0; k < 3; ++k) {
            const DisplayVertex& vertex = mesh.vertices[v[k]];
            normalSum = normalSum + vertex.normal;
            const auto here = exact.at(vertex.position);
            if (!here) return deviation;
            deviation.vertex = std::max(deviation.vertex, std::abs(here->first) / size);
            deviation.vertexNormal =
                std::max(deviation.vertexNormal, geometry::angleBetween(here->second * sense, vertex.normal));
            const geometry::Point3& next = mesh.vertices[v[(k + 1) % 3]].position;
            const geometry::Point3 middle = vertex.position + (next - vertex.position) * 0.5;
            deviation.chord = std::max(deviation.chord, std::abs(exact.at(middle)->first));
        }
        const geometry::Point3& a = mesh.vertices[t.a].position;
        const geometry::Point3 centroid =
            a + ((mesh.vertices[t.b].position - a) + (mesh.vertices[t.c].position - a)) * (1.0 / 3.0);
        const auto middle = exact.at(centroid);
        deviation.chord = std::max(deviation.chord, std::abs(middle->first));
        deviation.centroidNormal =
            std::max(deviation.centroidNormal, geometry::angleBetween(middle->second * sense, normalSum));
    }
    return deviation;
}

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
