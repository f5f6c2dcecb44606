#pragma once

// Runs the Python scripts that work out reference values with independent
// libraries (mpmath, shapely). The tests that compare with them skip when the
// interpreter or a module is missing.

#include <string>

#include "tests/support/python_runner.h"

namespace morvi::document::testing {

using ::morvi::test::pythonWithModules;
using ::morvi::test::runPythonScript;

// The whole text of a checked-in file (a generator's stored table); empty
// when it cannot be read.
[[nodiscard]] std::string readTextFile(const std::string& path);

// The folder of the document tests' sources, ending in "/".
[[nodiscard]] std::string documentTestFolder();

}  // namespace morvi::document::testing
