#pragma once

// The plate sizes (faces) every boss-join benchmark runs, ours and the
// reference's alike.

#include <benchmark/benchmark.h>

namespace morvi::bench {

inline void plateSizes(benchmark::internal::Benchmark* benchmark) {
    for (const int faces : {50, 100, 200, 500, 1000, 2000}) benchmark->Arg(faces);
}

}  // namespace morvi::bench
