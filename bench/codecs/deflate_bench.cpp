#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/codecs/bench_inputs.h"
#include "core/codec/deflate.h"

#ifdef MORVI_BENCH_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef MORVI_BENCH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using morvi::bench::InputKind;

constexpr std::size_t kInputSize = 2 << 20;

const std::vector<std::uint8_t>& input(InputKind kind) {
    static std::vector<std::uint8_t> inputs[4];
    auto& in = inputs[static_cast<int>(kind)];
    if (in.empty()) in = morvi::bench::generateInput(kind, kInputSize);
    return in;
}

InputKind kindOf(const benchmark::State& state) { return static_cast<InputKind>(state.range(0)); }

void report(benchmark::State& state, std::size_t in, std::size_t out) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in));
    state.counters["compressed"] = static_cast<double>(out);
    state.counters["ratio"] = static_cast<double>(out) / static_cast<double>(in);
    state.SetLabel(morvi::bench::inputName(kindOf(state)));
}

void BM_DeflateOurs(benchmark::State& state) {
    const auto& in = input(kindOf(state));
    std::size_t out = 0;
    for (auto _ : state) {
        const auto stream = morvi::codec::deflate(in);
        out = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    report(state, in.size(), out);
}
BENCHMARK(BM_DeflateOurs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_InflateOurs(benchmark::State& state) {
    const auto& in = input(kindOf(state));
    const auto stream = morvi::codec::deflate(in);
    std::vector<std::uint8_t> out;
    std::string error;
    for (auto _ : state) {
        if (!morvi::codec::inflate(stream, in.size(), out, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    report(state, in.size(), stream.size());
}
BENCHMARK(BM_InflateOurs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_HAVE_ZLIB
std::vector<std::uint8_t> zlibRawDeflate(const std::vector<std::uint8_t>& in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void BM_DeflateZlib6(benchmark::State& state) {
    const auto& in = input(kindOf(state));
    std::size_t out = 0;
    for (auto _ : state) {
        const auto stream = zlibRawDeflate(in);
        out = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    report(state, in.size(), out);
}
BENCHMARK(BM_DeflateZlib6)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Every decoder reads the same stream: our encoder's output.
void BM_InflateZlib(benchmark::State& state) {
    const auto& in = input(kindOf(state));
    const auto stream = morvi::codec::deflate(in);
    std::vector<std::uint8_t> out(in.size());
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = static_cast<uInt>(stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, in.size(), stream.size());
}
BENCHMARK(BM_InflateZlib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

#ifdef MORVI_BENCH_HAVE_LIBDEFLATE
void BM_DeflateLibdeflate6(benchmark::State& state) {
    const auto& in = input(kindOf(state));
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(c, in.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        size = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(c);
    report(state, in.size(), size);
}
BENCHMARK(BM_DeflateLibdeflate6)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_InflateLibdeflate(benchmark::State& state) {
    const auto& in = input(kindOf(state));
    const auto stream = morvi::codec::deflate(in);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<std::uint8_t> out(in.size());
    for (auto _ : state) {
        std::size_t actual = 0;
        if (libdeflate_deflate_decompress(d, stream.data(), stream.size(), out.data(), out.size(), &actual) !=
            LIBDEFLATE_SUCCESS) {
            state.SkipWithError("libdeflate failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    report(state, in.size(), stream.size());
}
BENCHMARK(BM_InflateLibdeflate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
