#include "tests/document/sketch/python_oracle.h"

#include <fstream>
#include <sstream>

#include "tests/support/test_data.h"

namespace morvi::document::testing {

std::string readTextFile(const std::string& path) {
    std::ifstream stored(path);
    std::stringstream text;
    text << stored.rdbuf();
    return text.str();
}

std::string documentTestFolder() { return ::morvi::test::testDataFolder().string() + "/../document/"; }

}  // namespace morvi::document::testing
