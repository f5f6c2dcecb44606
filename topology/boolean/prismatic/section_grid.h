#pragma once

// A uniform grid of section points, one tolerance per cell: the points
// within one cell size of a query lie in the 3 x 3 cells around it.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "topology/boolean/prismatic/section_point.h"

namespace morvi::topology::prismatic {

class SectionGrid {
public:
    explicit SectionGrid(double cellSize) : cellSize_(cellSize) {}

    void insert(SectionPoint p, std::size_t index);
    // The indices listed in the 3 x 3 cells around p, ascending.
    void near(SectionPoint p, std::vector<std::size_t>& out) const;

private:
    struct Cell {
        std::int64_t x;
        std::int64_t y;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct CellHash {
        std::size_t operator()(const Cell& c) const noexcept {
            return static_cast<std::size_t>(static_cast<std::uint64_t>(c.x) * 0x9e3779b97f4a7c15ULL ^
                                            (static_cast<std::uint64_t>(c.y) + 0x632be59bd9b4e019ULL));
        }
    };
    [[nodiscard]] Cell cellOf(SectionPoint p) const noexcept;

    double cellSize_;
    std::unordered_map<Cell, std::vector<std::size_t>, CellHash> cells_;
};

// floor(v / size) as an integer, clamped far inside the 64-bit range.
[[nodiscard]] std::int64_t gridCellIndex(double v, double size) noexcept;

}  // namespace morvi::topology::prismatic
