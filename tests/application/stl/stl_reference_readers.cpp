#include "tests/application/stl/stl_reference_readers.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>

#if MORVI_TEST_WITH_OCCT
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#endif

namespace morvi::application::testing {
namespace {

std::filesystem::path stlBuildTreeRoot() {
    std::filesystem::path at = std::filesystem::canonical("/proc/self/exe").parent_path();
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (std::filesystem::exists(at / "CMakeCache.txt")) return at;
    }
    return std::filesystem::temp_directory_path();
}

std::optional<std::string> commandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), read);
    const int status = pclose(pipe);
    if (status != 0) return std::nullopt;
    return text;
}

}  // namespace

std::filesystem::path stlOutputFolder() {
    const std::filesystem::path folder = stlBuildTreeRoot() / "test-output" / "stl";
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path keepStlFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = stlOutputFolder() / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::optional<ReferenceStlRead> readStlWithReference([[maybe_unused]] const std::filesystem::path& file) {
#if MORVI_TEST_WITH_OCCT
    const Handle(Poly_Triangulation) mesh = RWStl::ReadFile(file.c_str());
    if (mesh.IsNull()) return ReferenceStlRead{};
    ReferenceStlRead read;
    read.triangles = static_cast<std::size_t>(mesh->NbTriangles());
    read.nodes = static_cast<std::size_t>(mesh->NbNodes());
    std::map<std::pair<int, int>, int> uses;
    double sixVolume = 0.0;
    for (int t = 1; t <= mesh->NbTriangles(); ++t) {
        int n[3];
        mesh->Triangle(t).Get(n[0], n[1], n[2]);
        for (int k = 0; k < 3; ++k) ++uses[{std::min(n[k], n[(k + 1) % 3]), std::max(n[k], n[(k + 1) % 3])}];
        const gp_XYZ a = mesh->Node(n[0]).XYZ(), b = mesh->Node(n[1]).XYZ(), c = mesh->Node(n[2]).XYZ();
        sixVolume += a.Dot(b.Crossed(c));
    }
    for (const auto& [edge, count] : uses) read.openEdges += count == 1 ? 1 : 0;
    read.volume = sixVolume / 6.0;
    return read;
#else
    return std::nullopt;
#endif
}

std::optional<AdmeshReport> checkStlWithAdmesh(const std::filesystem::path& file) {
    const std::optional<std::string> text = commandOutput("admesh '" + file.string() + "' 2>/dev/null");
    if (!text) return std::nullopt;
    const auto number = [&](const char* pattern) -> std::optional<std::string> {
        std::smatch match;
        if (!std::regex_search(*text, match, std::regex(pattern))) return std::nullopt;
        return match[1].str();
    };
    const auto facets = number(R"(Number of facets\s*:\s*(\d+))");
    const auto disconnected = number(R"(Total disconnected facets\s*:\s*(\d+))");
    const auto reversed = number(R"(Facets reversed\s*:\s*(\d+))");
    const auto volume = number(R"(Volume\s*:\s*(-?[0-9.]+))");
    if (!facets || !disconnected || !reversed || !volume) return std::nullopt;
    return AdmeshReport{std::stoul(*facets), std::stoul(*disconnected), std::stoul(*reversed), std::stod(*volume)};
}

}  // namespace morvi::application::testing
