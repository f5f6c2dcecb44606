#pragma once
// The section plane as requested of the scene.

#include <algorithm>
#include <cstdint>

#include "viewport/vec3.h"

namespace morvi::viewport {

// 0 none, 1 ghost, 2 full.
using SectionMode = std::int32_t;

// "none", "ghost", "full"; any other value reads "none".
[[nodiscard]] const char* sectionModeName(SectionMode mode) noexcept;

struct SectionPlane {
    SectionMode mode = 0;
    Vec3 point;
    // Unit when set through the scene.
    Vec3 normal{0.0, 0.0, 1.0};
    // 0..1; snapshot key "ghost_transparency_percent" shows it times 100.
    double ghostTransparency = 0.84;
    // The plane is the edited sketch's own, so the face lying in it is not
    // ghosted from behind.
    bool sketchPlane = false;

    friend bool operator==(const SectionPlane& a, const SectionPlane& b) noexcept = default;
};

// The opacity cut-away geometry takes: none in a full section, otherwise
// what the ghost transparency leaves.
[[nodiscard]] inline double sectionGhostOpacity(const SectionPlane& plane) noexcept {
    if (plane.mode == 2) return 0.0;
    return 1.0 - std::clamp(plane.ghostTransparency, 0.0, 1.0);
}

}  // namespace morvi::viewport
