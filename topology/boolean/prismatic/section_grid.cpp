#include "topology/boolean/prismatic/section_grid.h"

#include <algorithm>
#include <cmath>

namespace morvi::topology::prismatic {

std::int64_t gridCellIndex(double v, double size) noexcept {
    constexpr double limit = 4e18;
    const double cell = std::floor(v / size);
    if (!(cell > -limit)) return static_cast<std::int64_t>(-limit);
    if (!(cell < limit)) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(cell);
}

SectionGrid::Cell SectionGrid::cellOf(SectionPoint p) const noexcept {
    return {gridCellIndex(p.x, cellSize_), gridCellIndex(p.y, cellSize_)};
}

void SectionGrid::insert(SectionPoint p, std::size_t index) { cells_[cellOf(p)].push_back(index); }

void SectionGrid::near(SectionPoint p, std::vector<std::size_t>& out) const {
    out.clear();
    const Cell centre = cellOf(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const auto found = cells_.find({centre.x + dx, centre.y + dy});
            if (found != cells_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
        }
    }
    std::sort(out.begin(), out.end());
}

}  // namespace morvi::topology::prismatic
