#include "application/select_helper/select_helper_filter.h"

#include <algorithm>

namespace morvi::application {

bool SelectHelperFilter::passes(SelectHelperFilterKind kind) const {
    return !enabled || std::find(allows.begin(), allows.end(), kind) != allows.end();
}

SelectHelperFilter explodeSelectHelperFilter() {
    return {true,
            {SelectHelperFilterKind::part, SelectHelperFilterKind::assembly, SelectHelperFilterKind::axis},
            "Nothing here the explode can take: a part, an assembly or an axis"};
}

std::string_view selectHelperFilterKindName(SelectHelperFilterKind kind) noexcept {
    switch (kind) {
        case SelectHelperFilterKind::face: return "face";
        case SelectHelperFilterKind::edge: return "edge";
        case SelectHelperFilterKind::body: return "body";
        case SelectHelperFilterKind::sketch: return "sketch";
        case SelectHelperFilterKind::origin: return "origin";
        case SelectHelperFilterKind::axis: return "axis";
        case SelectHelperFilterKind::part: return "part";
        case SelectHelperFilterKind::assembly: return "assembly";
    }
    return "geometry";
}

}  // namespace morvi::application
