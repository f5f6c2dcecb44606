#pragma once

// Deterministic inputs shared by the codec benchmarks.

#include <cstdint>
#include <string>
#include <vector>

namespace morvi::bench {

enum class InputKind { Text = 0, Json = 1, Brep = 2, Random = 3 };

// About `size` bytes of the given kind, the same on every run.
std::vector<std::uint8_t> generateInput(InputKind kind, std::size_t size);

// A JSON document of about `size` bytes: agent tool calls and model records.
std::string generateJsonText(std::size_t size);

const char* inputName(InputKind kind);

}  // namespace morvi::bench
