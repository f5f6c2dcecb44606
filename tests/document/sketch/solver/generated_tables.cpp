#include "tests/document/sketch/solver/generated_tables.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/test_data.h"

namespace morvi::document::testing {

std::optional<GeneratedTable> regenerateTable(const std::string& script, const std::string& table) {
    if (std::system("python3 -c 'import sympy' > /dev/null 2>&1") != 0) return std::nullopt;
    const std::string folder = ::morvi::test::testDataFolder().string() + "/../document/sketch/solver/";
    GeneratedTable result;
    FILE* pipe = popen(("python3 " + folder + script).c_str(), "r");
    if (pipe == nullptr) {
        result.exitStatus = -1;
        return result;
    }
    char buffer[4096];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) result.generated.append(buffer, read);
    result.exitStatus = pclose(pipe);
    std::ifstream stored(folder + table);
    std::stringstream text;
    text << stored.rdbuf();
    result.stored = text.str();
    return result;
}

}  // namespace morvi::document::testing
