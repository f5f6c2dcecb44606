#pragma once
// Where failed solid Booleans are written as reproduction files. The entry
// registers the folder before anything else runs; the Boolean evaluation reads
// it when it records a failure.

#include <filesystem>

namespace morvi::application {

// Replaces the folder under its own lock; does not create it.
void setBooleanReproductionFolder(const std::filesystem::path& folder);
std::filesystem::path booleanReproductionFolder();

}  // namespace morvi::application
