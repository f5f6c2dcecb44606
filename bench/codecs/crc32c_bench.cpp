#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/codec/crc32c.h"

namespace {

const std::vector<std::uint8_t>& buffer() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(64 << 20);
        std::mt19937 rng(5);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        return d;
    }();
    return data;
}

void BM_Crc32c(benchmark::State& state) {
    const auto span = std::span<const std::uint8_t>(buffer()).first(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(morvi::codec::crc32c(span));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * span.size()));
}
BENCHMARK(BM_Crc32c)->RangeMultiplier(16)->Range(4 << 10, 64 << 20);

void BM_Crc32cSlicingByEight(benchmark::State& state) {
    const auto span = std::span<const std::uint8_t>(buffer()).first(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(morvi::codec::crc32cUpdatePortable(0, span));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * span.size()));
}
BENCHMARK(BM_Crc32cSlicingByEight)->RangeMultiplier(16)->Range(4 << 10, 64 << 20);

void BM_Crc32cCombine(benchmark::State& state) {
    std::uint64_t length = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(morvi::codec::crc32cCombine(0x12345678u, 0x9ABCDEF0u, length));
        length = length * 3 + 1;
    }
}
BENCHMARK(BM_Crc32cCombine);

}  // namespace
