#include "tests/support/python_runner.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace morvi::test {

std::optional<std::string> pythonWithModules(std::initializer_list<const char*> modules) {
    std::string imports;
    for (const char* module : modules) imports += std::string(imports.empty() ? "import " : ", ") + module;
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(python) + " -c '" + imports + "' > /dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return std::string(python);
    }
    return std::nullopt;
}

std::optional<std::string> runPythonScript(const std::string& python, const std::string& arguments) {
    const std::string command = python + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char buffer[4096];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

}  // namespace morvi::test
