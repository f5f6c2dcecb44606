// The whole import (parse, resolve, build, validate, consolidate) of
// reference-written prisms of 100 to 10,000 planar faces, against the
// reference reader's ReadFile, TransferRoots and shape check on the same
// files. Faces per second are reported for ours.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "step/ap242/ap242_import.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "tests/support/text_file.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation_policy.h"
#if MORVI_BENCH_WITH_OCCT
#include <BRepCheck_Analyzer.hxx>
#include <STEPControl_Reader.hxx>

#include "tests/step/support/reference_step_files.h"
#endif

namespace {

using namespace morvi;

#if MORVI_BENCH_WITH_OCCT
const std::filesystem::path& prismOfFaces(std::int64_t faces) {
    static std::map<std::int64_t, std::filesystem::path> files;
    if (const auto found = files.find(faces); found != files.end()) return found->second;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "morvi_bench_step";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / ("prism_" + std::to_string(faces) + "_faces.stp");
    if (!std::filesystem::exists(path)) (void)step::test::writeReferencePrism(static_cast<int>(faces - 2), path);
    return files.emplace(faces, path).first->second;
}

void BM_ImportPrism(benchmark::State& state) {
    const std::string text = test::readText(prismOfFaces(state.range(0)));
    std::size_t faces = 0;
    for (auto _ : state) {
        const step::Part21ParseResult parsed = step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
        if (!parsed.graph) {
            state.SkipWithError("parse refused");
            break;
        }
        const application::Ap242ImportResult result = application::importAp242Model(
            *parsed.graph, 1, topology::BrepValidationPolicy{}, topology::wholeBodyBrepLimits(), {});
        if (!result.model || !result.model->validation.valid) {
            state.SkipWithError(result.diagnostics.empty() ? "refused" : result.diagnostics.back().message.c_str());
            break;
        }
        faces = result.model->brep->storage.faces.size();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["faces_per_s"] =
        benchmark::Counter(static_cast<double>(faces) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportPrism)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReferenceImportPrism(benchmark::State& state) {
    const std::filesystem::path& path = prismOfFaces(state.range(0));
    for (auto _ : state) {
        STEPControl_Reader reader;
        if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) {
            state.SkipWithError("refused");
            break;
        }
        if (!BRepCheck_Analyzer(reader.OneShape()).IsValid()) state.SkipWithError("invalid");
    }
}
BENCHMARK(BM_ReferenceImportPrism)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
