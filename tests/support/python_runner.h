#pragma once
// Runs the Python scripts that work out reference values with independent
// libraries (mpmath, shapely, sympy). Tests that compare with them skip when
// the interpreter or a module is missing.

#include <initializer_list>
#include <optional>
#include <string>

namespace morvi::test {

// A Python interpreter that imports every module (the system's first, where
// Debian's packages live), or empty.
[[nodiscard]] std::optional<std::string> pythonWithModules(std::initializer_list<const char*> modules);

// What the command line (interpreter and arguments) prints, or empty when it
// fails.
[[nodiscard]] std::optional<std::string> runPythonScript(const std::string& python, const std::string& arguments);

}  // namespace morvi::test
