#include "tests/document/sketch/python_oracle.h"

#include <fstream>
#include <sstream>

#include "tests/support/python_runner.h"
#include "tests/support/test_data.h"

namespace morvi::document::testing {

std::optional<std::string> pythonWithModules(std::initializer_list<const char*> modules) {
    return ::morvi::test::pythonWithModules(modules);
}

std::optional<std::string> runPythonScript(const std::string& python, const std::string& script) {
    return ::morvi::test::runPythonScript(python, script);
}

std::string readTextFile(const std::string& path) {
    std::ifstream stored(path);
    std::stringstream text;
    text << stored.rdbuf();
    return text.str();
}

std::string documentTestFolder() { return ::morvi::test::testDataFolder().string() + "/../document/"; }

}  // namespace morvi::document::testing
