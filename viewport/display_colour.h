#pragma once
// The software renderer's output colour: linear light to 8-bit sRGB-like
// gamma 1/2.2, packed 0x00RRGGBB.

#include <cstdint>

#include "viewport/vec3.h"

namespace morvi::viewport {

// Each channel clamped to 0..1 and mapped through a 4096-entry table.
[[nodiscard]] std::uint32_t packedDisplayColour(const Vec3& linear) noexcept;

}  // namespace morvi::viewport
