// Reading, semantic resolution and the builder context's indexes on
// reference-written files of 1,000 to 10,000 faces (tori side by side, 81
// entities each: the exchange limits' million entities stop the reference's
// output near 12,000), against the reference reader's ReadFile on the same
// files; and the same 1,000 and 10,000 face files renumbered so that every
// identifier falls into the same few buckets of a power-of-two FNV-1a table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "tests/support/text_file.h"
#if MORVI_BENCH_WITH_OCCT
#include <STEPControl_Reader.hxx>

#include "tests/step/support/reference_step_files.h"
#include "tests/step/support/fnv1a_instance_hash.h"
#endif

namespace {

using namespace morvi;

#if MORVI_BENCH_WITH_OCCT
const std::filesystem::path& fileOfFaces(std::int64_t faces) {
    static std::map<std::int64_t, std::filesystem::path> files;
    if (const auto found = files.find(faces); found != files.end()) return found->second;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "morvi_bench_step";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / ("tori_" + std::to_string(faces) + "_faces.stp");
    if (!std::filesystem::exists(path))
        (void)step::test::writeReferenceSolids(step::test::ReferenceSolid::torus, static_cast<int>(faces), "MM", path);
    return files.emplace(faces, path).first->second;
}

// The text with every instance identifier replaced by one whose FNV-1a hash
// ends in twelve zero bits, in the same order.
std::string collidingRenumbering(const std::string& text) {
    std::unordered_map<std::uint64_t, std::uint64_t> renamed;
    std::uint64_t candidate = 0;
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '#' || i + 1 >= text.size() || text[i + 1] < '0' || text[i + 1] > '9') {
            result += text[i++];
            continue;
        }
        std::size_t end = i + 1;
        std::uint64_t id = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') id = id * 10 + (text[end++] - '0');
        auto [entry, fresh] = renamed.try_emplace(id, 0);
        if (fresh) {
            do ++candidate;
            while ((step::test::fnv1aOfInstanceId(candidate) & 0xfffU) != 0);
            entry->second = candidate;
        }
        result += '#' + std::to_string(entry->second);
        i = end;
    }
    return result;
}

const std::string& benchText(std::int64_t faces, bool colliding) {
    static std::map<std::pair<std::int64_t, bool>, std::string> texts;
    const auto key = std::pair{faces, colliding};
    if (const auto found = texts.find(key); found != texts.end()) return found->second;
    std::string text = test::readText(fileOfFaces(faces));
    if (colliding) text = collidingRenumbering(text);
    return texts.emplace(key, std::move(text)).first->second;
}

void readResolveAndIndex(benchmark::State& state, bool colliding) {
    const std::string& text = benchText(state.range(0), colliding);
    std::size_t indexed = 0;
    using Clock = std::chrono::steady_clock;
    double parseSeconds = 0.0;
    double resolveSeconds = 0.0;
    double indexSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const step::Part21ParseResult parsed = step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
        if (!parsed.graph) {
            state.SkipWithError(parsed.diagnostics.front().message.c_str());
            break;
        }
        const auto parsedAt = Clock::now();
        const application::Ap242SemanticResolution resolution = application::resolveAp242Semantics(*parsed.graph, {});
        benchmark::DoNotOptimize(resolution);
        const auto resolvedAt = Clock::now();
        // The files hold many solids, which the AP214 profile refuses at its
        // envelope; the indexes are built over the whole file in the
        // millimetres it is written in, as an accepted file's would be.
        application::Ap242SemanticModel units;
        units.contexts.emplace_back();
        topology::BrepLimits limits{};
        limits.maxCurves = limits.maxSurfaces = limits.maxVertices = 1'000'000;
        application::Ap242BrepBuilder context(*parsed.graph, std::move(units), 1, topology::BrepValidationPolicy{},
                                              limits, {});
        indexed = context.pointIndex.size() + context.directionIndex.size() + context.placementIndex.size();
        benchmark::DoNotOptimize(context);
        const auto indexedAt = Clock::now();
        parseSeconds += std::chrono::duration<double>(parsedAt - start).count();
        resolveSeconds += std::chrono::duration<double>(resolvedAt - parsedAt).count();
        indexSeconds += std::chrono::duration<double>(indexedAt - resolvedAt).count();
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["parse_ms"] = 1000.0 * parseSeconds / runs;
    state.counters["resolve_ms"] = 1000.0 * resolveSeconds / runs;
    state.counters["index_ms"] = 1000.0 * indexSeconds / runs;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["input_MiB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["indexed"] = static_cast<double>(indexed);
}

void BM_ReadResolveAndIndex(benchmark::State& state) { readResolveAndIndex(state, false); }
BENCHMARK(BM_ReadResolveAndIndex)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadResolveAndIndexCollidingIds(benchmark::State& state) { readResolveAndIndex(state, true); }
BENCHMARK(BM_ReadResolveAndIndexCollidingIds)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReferenceReadFaces(benchmark::State& state) {
    const std::filesystem::path& path = fileOfFaces(state.range(0));
    for (auto _ : state) {
        STEPControl_Reader reader;
        if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) state.SkipWithError("refused");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReferenceReadFaces)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
