// Part 21 reading and writing in MB/s with the peak memory of a read, side by
// side with the reference library's reader on the same files of 1 to 48 MiB
// (the largest the exchange limits' million entities admit), and the time
// to refuse a file whose unit chain is 25,000 to 200,000 conversions deep.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "step/ap242/ap242_semantic_resolver.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_graph_builder.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "step/part21/part21_writer.h"
#include "tests/support/text_file.h"
#include "bench/step/bench_heap.h"
#if MORVI_BENCH_WITH_OCCT
#include <STEPControl_Reader.hxx>

#include "tests/step/support/reference_step_files.h"
#endif

// Live and peak heap bytes of the whole process, for the peak of one read.
namespace {
std::atomic<std::size_t> liveHeapBytes{0};
std::atomic<std::size_t> peakHeapBytes{0};

void* countedAllocation(std::size_t size) {
    void* block = std::malloc(size + 16);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t live = liveHeapBytes.fetch_add(size) + size;
    std::size_t peak = peakHeapBytes.load();
    while (live > peak && !peakHeapBytes.compare_exchange_weak(peak, live)) {}
    return static_cast<char*>(block) + 16;
}

void countedRelease(void* pointer) noexcept {
    if (pointer == nullptr) return;
    char* block = static_cast<char*>(pointer) - 16;
    liveHeapBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* pointer) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer) noexcept { countedRelease(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedRelease(pointer); }

std::size_t morvi::bench::stepBenchLiveHeapBytes() { return liveHeapBytes.load(); }
std::size_t morvi::bench::stepBenchPeakHeapBytes() { return peakHeapBytes.load(); }
void morvi::bench::stepBenchResetPeakHeap() { peakHeapBytes.store(liveHeapBytes.load()); }

namespace {

using namespace morvi;

constexpr std::int64_t kMebibyte = 1 << 20;

std::filesystem::path benchFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "morvi_bench_step";
    std::filesystem::create_directories(folder);
    return folder;
}

#if !MORVI_BENCH_WITH_OCCT
// Without the reference writer: points, directions and placements in the
// reference's layout, as many as fill the size.
std::string syntheticFile(std::int64_t bytes) {
    step::Part21GraphBuilder builder;
    const step::Part21Range none = step::noPart21Position;
    const auto record = [&](const char* name, std::vector<step::Part21Value> parameters) {
        return step::Part21EntityRecord{name, std::move(parameters), none};
    };
    builder.addHeaderRecord(record("FILE_DESCRIPTION", {}));
    builder.addHeaderRecord(record("FILE_NAME", {}));
    builder.addHeaderRecord(record("FILE_SCHEMA", {}));
    const auto real = [&](double v) { return step::Part21Value::real(v, none); };
    for (std::int64_t i = 0; i < bytes / 160; ++i) {
        const double x = 0.1 * static_cast<double>(i);
        const std::uint64_t p = builder.addRecord(
            record("CARTESIAN_POINT", {step::Part21Value::string("", none),
                                       step::Part21Value::aggregate({real(x), real(x / 3.0), real(-x / 7.0)}, none)}));
        const std::uint64_t d = builder.addRecord(
            record("DIRECTION", {step::Part21Value::string("", none),
                                 step::Part21Value::aggregate({real(0.0), real(0.6), real(0.8)}, none)}));
        (void)builder.addRecord(record("AXIS2_PLACEMENT_3D",
                                       {step::Part21Value::string("", none), step::Part21Value::reference(p, none),
                                        step::Part21Value::reference(d, none), step::Part21Value::reference(d, none)}));
    }
    return *step::writePart21(*builder.finish().graph, {}).text;
}
#endif

// The file of about `mebibytes` for the size argument, made once per run.
const std::filesystem::path& fileOfSize(std::int64_t mebibytes) {
    static std::map<std::int64_t, std::filesystem::path> files;
    auto found = files.find(mebibytes);
    if (found != files.end()) return found->second;
    const std::filesystem::path path = benchFolder() / ("tori_" + std::to_string(mebibytes) + "MiB.stp");
#if MORVI_BENCH_WITH_OCCT
    const std::filesystem::path probe = benchFolder() / "probe.stp";
    (void)step::test::writeReferenceSolids(step::test::ReferenceSolid::torus, 64, "MM", probe);
    const double perSolid = static_cast<double>(std::filesystem::file_size(probe)) / 64.0;
    // The reference writes about 19,000 entities a MiB, so the largest file
    // the exchange limits admit (a million entities) is about 50 MiB.
    const int count = static_cast<int>(0.97 * static_cast<double>(mebibytes * kMebibyte) / perSolid);
    (void)step::test::writeReferenceSolids(step::test::ReferenceSolid::torus, count, "MM", path);
#else
    test::writeText(path, syntheticFile(mebibytes * kMebibyte * 97 / 100));
#endif
    return files.emplace(mebibytes, path).first->second;
}

void BM_ParsePart21(benchmark::State& state) {
    const std::string text = test::readText(fileOfSize(state.range(0)));
    // One untimed read first, so that the timed ones do not pay for the
    // process's first touch of that much memory.
    (void)step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
    std::size_t peak = 0;
    std::optional<step::Part21ParseResult> result;
    for (auto _ : state) {
        // Dropping the previous graph is not part of reading.
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
        const std::size_t before = liveHeapBytes.load();
        peakHeapBytes.store(before);
        result = step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
        peak = peakHeapBytes.load() - before;
        if (!result->graph) state.SkipWithError(result->diagnostics.front().message.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["input_MiB"] = static_cast<double>(text.size()) / kMebibyte;
    state.counters["peak_heap_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}
BENCHMARK(BM_ParsePart21)->Arg(1)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WritePart21(benchmark::State& state) {
    const std::string text = test::readText(fileOfSize(state.range(0)));
    const step::Part21ParseResult parsed = step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
    if (!parsed.graph) {
        state.SkipWithError(parsed.diagnostics.front().message.c_str());
        return;
    }
    const step::Part21Graph& graph = *parsed.graph;
    std::size_t written = 0;
    for (auto _ : state) {
        step::Part21WriteResult result = step::writePart21(graph, {});
        if (!result.text) {
            state.SkipWithError(result.diagnostics.front().message.c_str());
            break;
        }
        written = result.text->size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(written));
}
BENCHMARK(BM_WritePart21)->Arg(1)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#if MORVI_BENCH_WITH_OCCT
void BM_ReferenceReadFile(benchmark::State& state) {
    const std::filesystem::path& path = fileOfSize(state.range(0));
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    {
        STEPControl_Reader warmUp;
        (void)warmUp.ReadFile(path.string().c_str());
    }
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = liveHeapBytes.load();
        peakHeapBytes.store(before);
        STEPControl_Reader reader;
        if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) state.SkipWithError("refused");
        peak = peakHeapBytes.load() - before;
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_heap_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(size);
}
BENCHMARK(BM_ReferenceReadFile)->Arg(1)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// Reading and resolving a file whose one context names the top of a chain
// of `depth` conversion units: refused, in time linear in the file.
void BM_RefuseDeepUnitChain(benchmark::State& state) {
    const auto depth = static_cast<std::uint64_t>(state.range(0));
    std::string data =
        "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
        "#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n";
    for (std::uint64_t i = 0; i < depth; ++i) {
        const std::uint64_t unit = 10 + 2 * i;
        const bool last = i + 1 == depth;
        data += "#" + std::to_string(unit) + "=(CONVERSION_BASED_UNIT('INCH',#" + std::to_string(unit + 1) +
                ")LENGTH_UNIT()NAMED_UNIT(*));\n#" + std::to_string(unit + 1) +
                "=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(" + (last ? "25.4" : "1.") + "),#" +
                (last ? std::string("1") : std::to_string(unit + 2)) + ");\n";
    }
    data +=
        "#3=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#2))"
        "REPRESENTATION_CONTEXT('',''));\n";
    const std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
        "FILE_SCHEMA((''));\nENDSEC;\nDATA;\n" +
        data + "ENDSEC;\nEND-ISO-10303-21;\n";
    for (auto _ : state) {
        step::Part21ParseResult result = step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
        if (!result.graph) {
            state.SkipWithError(result.diagnostics.front().message.c_str());
            break;
        }
        application::Ap242SemanticResolver resolver(*result.graph, {});
        if (resolver.resolveContext(3).has_value()) state.SkipWithError("the deep chain was accepted");
        benchmark::DoNotOptimize(resolver.diagnostics());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["input_MiB"] = static_cast<double>(text.size()) / kMebibyte;
}
BENCHMARK(BM_RefuseDeepUnitChain)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
