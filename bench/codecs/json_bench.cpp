#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/codecs/bench_inputs.h"
#include "core/json/parser.h"
#include "core/json/writer.h"

#ifdef MORVI_BENCH_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif
#ifdef MORVI_BENCH_HAVE_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

const std::string& document(std::int64_t size) {
    static std::map<std::int64_t, std::string> documents;
    auto& text = documents[size];
    if (text.empty()) text = morvi::bench::generateJsonText(static_cast<std::size_t>(size));
    return text;
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(10 << 10)->Arg(100 << 10)->Arg(2 << 20); }

void BM_JsonParseOurs(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    for (auto _ : state) {
        auto result = morvi::ai::json::parse(text);
        if (!result.value) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseOurs)->Apply(sizes);

void BM_JsonPrintOurs(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    const auto value = *morvi::ai::json::parse(text).value;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = morvi::ai::json::serialize(value);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_JsonPrintOurs)->Apply(sizes);

#ifdef MORVI_BENCH_HAVE_RAPIDJSON
void BM_JsonParseRapidJson(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        if (d.HasParseError()) state.SkipWithError("rapidjson parse failed");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseRapidJson)->Apply(sizes);

void BM_JsonPrintRapidJson(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    std::size_t size = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_JsonPrintRapidJson)->Apply(sizes);
#endif

#ifdef MORVI_BENCH_HAVE_NLOHMANN
void BM_JsonParseNlohmann(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseNlohmann)->Apply(sizes);

void BM_JsonPrintNlohmann(benchmark::State& state) {
    const std::string& text = document(state.range(0));
    const auto j = nlohmann::json::parse(text);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = j.dump();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_JsonPrintNlohmann)->Apply(sizes);
#endif

}  // namespace
