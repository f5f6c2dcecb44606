#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/materials/material_library.h"

#ifdef MORVI_BENCH_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {

using morvi::document::Material;
using morvi::document::MaterialLibrary;

// A library of 1 000 custom materials with every field used.
const MaterialLibrary& thousandMaterials() {
    static const MaterialLibrary library = [] {
        MaterialLibrary l;
        for (int i = 0; i < 1000; ++i) {
            Material m;
            m.id = "custom-" + std::to_string(i + 1);
            m.name = "Material " + std::to_string(i);
            m.designation = "EN 10025-2 S" + std::to_string(200 + i % 300);
            m.source = "Supplier sheet " + std::to_string(i % 17);
            m.density = 1000.0 + i * 7.3;
            m.yieldStrength = 2.0e8 + i * 1.1e5;
            m.tensileStrength = 3.6e8 + i * 1.7e5;
            m.youngsModulus = 2.1e11 - i * 3.3e7;
            m.poissonRatio = 0.3 - (i % 7) * 0.01;
            m.colour = {(i % 256) / 255.0, ((i * 7) % 256) / 255.0, ((i * 13) % 256) / 255.0};
            m.opacity = 1.0 - (i % 5) * 0.1;
            l.custom.push_back(m);
        }
        return l;
    }();
    return library;
}

const std::string& thousandMaterialsText() {
    static const std::string text = thousandMaterials().toJsonText();
    return text;
}

void BM_MaterialsLoad(benchmark::State& state) {
    const std::string& text = thousandMaterialsText();
    for (auto _ : state) {
        MaterialLibrary library;
        const std::string message = library.loadText(text);
        if (!message.empty()) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(library.custom.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MaterialsLoad)->Unit(benchmark::kMicrosecond);

void BM_MaterialsToJsonText(benchmark::State& state) {
    const MaterialLibrary& library = thousandMaterials();
    for (auto _ : state) {
        std::string text = library.toJsonText();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(thousandMaterialsText().size()));
}
BENCHMARK(BM_MaterialsToJsonText)->Unit(benchmark::kMicrosecond);

// The whole save: the text, a flushed temporary file and the rename.
void BM_MaterialsSave(benchmark::State& state) {
    const MaterialLibrary& library = thousandMaterials();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("morvi-bench-materials-" + std::to_string(getpid()) + ".json");
    for (auto _ : state) {
        if (!library.save(file)) state.SkipWithError("save failed");
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_MaterialsSave)->Unit(benchmark::kMicrosecond);

#ifdef MORVI_BENCH_HAVE_RAPIDJSON
// The reference: RapidJSON parsing the same text into its document (no
// checks, no records), and writing that document back.
void BM_RapidJsonParseMaterials(benchmark::State& state) {
    const std::string& text = thousandMaterialsText();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) state.SkipWithError("parse error");
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RapidJsonParseMaterials)->Unit(benchmark::kMicrosecond);

void BM_RapidJsonWriteMaterials(benchmark::State& state) {
    const std::string& text = thousandMaterialsText();
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RapidJsonWriteMaterials)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
