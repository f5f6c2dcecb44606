#include "viewport/display_colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr int kDisplayColourEntries = 4096;

// Built once under the language's thread-safe static initialisation.
const std::array<std::uint8_t, kDisplayColourEntries>& displayColourTable() {
    static const auto table = [] {
        std::array<std::uint8_t, kDisplayColourEntries> entries{};
        for (int i = 0; i < kDisplayColourEntries; ++i) {
            entries[i] = static_cast<std::uint8_t>(
                std::lround(255.0 * std::pow(i / double(kDisplayColourEntries - 1), 1.0 / 2.2)));
        }
        return entries;
    }();
    return table;
}

std::uint32_t displayColourChannel(double channel) noexcept {
    // NaN counts as 0 (std::clamp would pass it through).
    const double c = channel > 0.0 ? std::min(channel, 1.0) : 0.0;
    return displayColourTable()[static_cast<int>(c * (kDisplayColourEntries - 1) + 0.5)];
}

}  // namespace

std::uint32_t packedDisplayColour(const Vec3& linear) noexcept {
    return displayColourChannel(linear.x) << 16 | displayColourChannel(linear.y) << 8 | displayColourChannel(linear.z);
}

}  // namespace morvi::viewport
