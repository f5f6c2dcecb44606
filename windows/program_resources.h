#pragma once
// The binary resources the program carries inside itself.

#include <cstdint>
#include <span>

namespace morvi::windows {

// PNG images with alpha: the wordmark (a wide image) and the emblem (nearly
// square) of the start-up window.
inline constexpr int kWordmarkResource = 201;
inline constexpr int kEmblemResource = 203;

// The bytes of a resource; empty for an unknown identifier.
std::span<const std::uint8_t> programResource(int identifier);

}  // namespace morvi::windows
