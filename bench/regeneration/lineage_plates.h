#pragma once

// The two plates every lineage benchmark unites, ours and the reference's
// alike: 400 x 420, round holes of diameter 2 on a 4 mm grid, the first
// plate's in its left half (z 0 to 5), the second's in its right half (z 2 to
// 7). Where they overlap each plate's holes are filled by the other's solid
// half, so every hole meets the other plate's face.

#include <benchmark/benchmark.h>

namespace morvi::bench {

inline constexpr double lineagePlateWidth = 400.0;
inline constexpr double lineagePlateDepth = 420.0;
inline constexpr int lineageHoleColumns = 49;

struct LineageHole {
    double x;
    double y;
};

// Hole k of a plate whose holes start at `left`.
inline LineageHole lineageHole(int k, double left) {
    return {left + 3.0 + 4.0 * (k % lineageHoleColumns), 3.0 + 4.0 * (k / lineageHoleColumns)};
}

// Our builder cuts each round hole into four faces: 6 faces, plus 4 a hole.
inline int lineageHolesFor(int faces) { return (faces - 6) / 4; }

inline void lineageSizes(benchmark::internal::Benchmark* benchmark) {
    for (const int faces : {2000, 5000, 10000, 20000}) benchmark->Arg(faces);
}

}  // namespace morvi::bench
