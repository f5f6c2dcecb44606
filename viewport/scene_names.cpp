#include "viewport/section_plane.h"
#include "viewport/view_mode.h"

namespace morvi::viewport {

const char* viewModeName(ViewMode mode) noexcept {
    switch (mode) {
        case 0: return "shaded";
        case 2: return "wireframe_hidden_edges";
        case 3: return "wireframe_no_hidden_edges";
        default: return "shaded_with_edges";
    }
}

const char* sectionModeName(SectionMode mode) noexcept {
    switch (mode) {
        case 1: return "ghost";
        case 2: return "full";
        default: return "none";
    }
}

}  // namespace morvi::viewport
