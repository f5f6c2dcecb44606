#pragma once
// Test support only, no tests here: the tests that use it make the assertions.
// Independent readers of the STL files the export writes: the geometry
// reference library's STL reader and the admesh command-line checker. Each
// answers nothing when it is not installed, and the caller skips.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace morvi::application::testing {

// Where STL files the tests check are left for inspection (under the build
// tree).
[[nodiscard]] std::filesystem::path stlOutputFolder();
// Writes `bytes` there under `name` and returns the path.
std::filesystem::path keepStlFile(const std::string& name, const std::string& bytes);

// What the reference library reads: its triangles, its merged nodes, the
// undirected edges used by one triangle only, and the divergence volume.
struct ReferenceStlRead {
    std::size_t triangles = 0;
    std::size_t nodes = 0;
    std::size_t openEdges = 0;
    double volume = 0.0;
};
[[nodiscard]] std::optional<ReferenceStlRead> readStlWithReference(const std::filesystem::path& file);

// admesh's figures of the file as read (before its repairs).
struct AdmeshReport {
    std::size_t facets = 0;
    std::size_t disconnectedFacets = 0;
    std::size_t facetsReversed = 0;
    double volume = 0.0;  // six decimals
};
[[nodiscard]] std::optional<AdmeshReport> checkStlWithAdmesh(const std::filesystem::path& file);

}  // namespace morvi::application::testing
