#pragma once
// Where the fixtures of tests/data/ are.

#include <filesystem>

namespace morvi::test {

// The absolute path of the source tree's tests/data/. It is compiled into one
// small source of the support library only: every other test source then
// compiles to the same object in every clone, and ccache shares it.
[[nodiscard]] std::filesystem::path testDataFolder();

}  // namespace morvi::test
