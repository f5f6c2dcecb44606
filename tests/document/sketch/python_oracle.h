#pragma once

// Runs the Python scripts that work out reference values with independent
// libraries (mpmath, shapely). The tests that compare with them skip when the
// interpreter or a module is missing.

#include <initializer_list>
#include <optional>
#include <string>

namespace morvi::document::testing {

// A Python interpreter that imports every module (the system's first, where
// Debian's packages live), or empty.
[[nodiscard]] std::optional<std::string> pythonWithModules(std::initializer_list<const char*> modules);

// What the script prints, or empty when it fails.
[[nodiscard]] std::optional<std::string> runPythonScript(const std::string& python, const std::string& script);

// The whole text of a checked-in file (a generator's stored table); empty
// when it cannot be read.
[[nodiscard]] std::string readTextFile(const std::string& path);

// The folder of the document tests' sources, ending in "/".
[[nodiscard]] std::string documentTestFolder();

}  // namespace morvi::document::testing
