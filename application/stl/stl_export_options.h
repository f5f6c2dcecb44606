#pragma once
// What an STL export is asked for: encoding, tessellation tolerances, the
// bodies, the solid name and the triangle budget; and the quality presets
// the front ends name in text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "application/stl/stl_mesh.h"
#include "display/tessellation/tessellation_settings.h"
#include "document/records/document_ids.h"

namespace morvi::application {

enum class StlExportQuality : std::uint32_t { coarse = 0, standard = 1, fine = 2 };

// The chord and angle pair of a preset; any value but coarse and fine is
// standard.
[[nodiscard]] display::TessellationTolerances stlQualityTolerances(StlExportQuality quality) noexcept;

inline constexpr std::uint64_t kStlDefaultTriangleLimit = 20'000'000;
inline constexpr std::uint64_t kStlMaximumTriangleLimit = 100'000'000;

struct StlExportOptions {
    StlFormat format = StlFormat::binary;
    display::TessellationTolerances tolerances = stlQualityTolerances(StlExportQuality::standard);
    // In file order; empty means the shown solid bodies.
    std::vector<document::BodyId> bodies;
    std::string name;  // empty means "morvicad"
    std::uint64_t triangleLimit = kStlDefaultTriangleLimit;
};

// Options from the texts a settings page or command line gives; a text that
// is not exactly a known name falls back to the fallback text.
[[nodiscard]] StlExportOptions stlExportOptionsFromText(std::string_view quality, std::string_view format,
                                                        std::string_view fallbackQuality,
                                                        std::string_view fallbackFormat);

}  // namespace morvi::application
