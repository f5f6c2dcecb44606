#pragma once

// The filter with which a picking panel narrows the Select helper's list of
// nearby things, and the names of the kinds it can keep.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvi::application {

enum class SelectHelperFilterKind : std::int32_t {
    face = 0,
    edge = 1,
    body = 2,
    sketch = 3,
    origin = 4,
    axis = 5,
    part = 6,
    assembly = 7,
};

struct SelectHelperFilter {
    bool enabled = false;
    std::vector<SelectHelperFilterKind> allows;
    // Shown in place of the helper's general text when nothing is left.
    std::string emptyMessage;

    [[nodiscard]] bool passes(SelectHelperFilterKind kind) const;
};

// Only parts, assemblies and axes.
[[nodiscard]] SelectHelperFilter explodeSelectHelperFilter();

// Values outside the enumeration are "geometry".
[[nodiscard]] std::string_view selectHelperFilterKindName(SelectHelperFilterKind kind) noexcept;

}  // namespace morvi::application
