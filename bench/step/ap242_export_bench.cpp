// AP242 export of polygonal prisms of 1,000 to 100,000 faces: our export
// (checks, canonical order, writing, verification, text) against the
// reference library's writer (transfer and write) on the same solids, read
// from our files; peak counted heap for each, and the verification alone.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/step/bench_heap.h"
#include "step/ap242/ap242_export.h"
#include "step/ap242/ap242_export_verification.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "tests/support/text_file.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"
#if MORVI_BENCH_WITH_OCCT
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Shape.hxx>
#endif

namespace {

using namespace morvi;

struct ExportPrism {
    std::shared_ptr<const topology::Brep> brep;
    topology::BodyId body;
};

// A right prism over a regular polygon: `faces` - 2 side faces and two caps.
ExportPrism makeExportPrism(int faces) {
    using geometry::Direction3;
    using geometry::Point3;
    topology::BrepBuilder builder(0xB0, {}, topology::wholeBodyBrepLimits());
    const int sides = faces - 2;
    std::vector<topology::VertexId> low, high;
    for (int i = 0; i < sides; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / sides;
        low.push_back(builder.addVertex(Point3(100 * std::cos(angle), 100 * std::sin(angle), 0)));
        high.push_back(builder.addVertex(Point3(100 * std::cos(angle), 100 * std::sin(angle), 10)));
    }
    const auto edge = [&](const topology::VertexId& a, const topology::VertexId& b) {
        const Point3 p = builder.brep().findVertex(a)->position;
        const Point3 q = builder.brep().findVertex(b)->position;
        return builder.addEdge(builder.addLine(p, Direction3(q - p), {0.0, (q - p).length()}), a, b);
    };
    std::vector<topology::EdgeId> bottom, top, rise;
    for (int i = 0; i < sides; ++i) {
        const int next = (i + 1) % sides;
        bottom.push_back(edge(low[i], low[next]));
        top.push_back(edge(high[i], high[next]));
        rise.push_back(edge(low[i], high[i]));
    }
    const auto face = [&](const topology::SurfaceId& surface, std::vector<std::pair<topology::EdgeId, bool>> uses) {
        std::vector<topology::EdgeUseId> list;
        for (const auto& [e, forward] : uses) list.push_back(builder.addEdgeUse(e, forward));
        return builder.addFace(surface,
                               {builder.addFaceBound(builder.addLoop(std::move(list)), topology::FaceBoundRole::outer, true)},
                               true);
    };
    std::vector<topology::FaceId> shell;
    for (int i = 0; i < sides; ++i) {
        const int next = (i + 1) % sides;
        const Point3 p = builder.brep().findVertex(low[i])->position;
        const Point3 q = builder.brep().findVertex(low[next])->position;
        const Direction3 along(q - p);
        const Direction3 normal(along.y(), -along.x(), 0.0);
        shell.push_back(face(builder.addPlane(p, normal, along),
                             {{bottom[i], true}, {rise[next], true}, {top[i], false}, {rise[i], false}}));
    }
    std::vector<std::pair<topology::EdgeId, bool>> bottomUses, topUses;
    for (int i = sides - 1; i >= 0; --i) bottomUses.push_back({bottom[i], false});
    for (int i = 0; i < sides; ++i) topUses.push_back({top[i], true});
    shell.push_back(face(builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0)), bottomUses));
    shell.push_back(face(builder.addPlane(Point3(0, 0, 10), Direction3(0, 0, 1), Direction3(1, 0, 0)), topUses));
    const topology::BodyId body =
        builder.addBody({builder.addShell(std::move(shell), std::nullopt, topology::ShellRole::outer, true)}, true);
    topology::BrepBuildResult built = builder.build();
    return {built.brep, body};
}

const ExportPrism& prismOf(int faces) {
    static std::map<int, ExportPrism> prisms;
    auto found = prisms.find(faces);
    if (found == prisms.end()) found = prisms.emplace(faces, makeExportPrism(faces)).first;
    return found->second;
}

std::string exportedPrism(int faces) {
    const ExportPrism& prism = prismOf(faces);
    application::Ap242ExportReport report;
    std::string text;
    application::exportAp242Bodies(report, {{prism.brep.get(), prism.body}}, text, {});
    return text;
}

void BM_Ap242Export(benchmark::State& state) {
    const ExportPrism& prism = prismOf(static_cast<int>(state.range(0)));
    if (!prism.brep) {
        state.SkipWithError("prism did not build");
        return;
    }
    std::size_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh B-rep, so that every export pays its complete validation.
        state.PauseTiming();
        const auto fresh = topology::makeBrep(prism.brep->storage);
        state.ResumeTiming();
        const std::size_t before = bench::stepBenchLiveHeapBytes();
        bench::stepBenchResetPeakHeap();
        application::Ap242ExportReport report;
        std::string text;
        application::exportAp242Bodies(report, {{fresh.get(), prism.body}}, text, {});
        peak = bench::stepBenchPeakHeapBytes() - before;
        if (!report.succeeded) state.SkipWithError(report.diagnostics.front().message.c_str());
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["faces"] = static_cast<double>(state.range(0));
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["file_MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_Ap242Export)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The verification's share: the same check on the graph of the written text.
void BM_Ap242ExportVerification(benchmark::State& state) {
    const std::string text = exportedPrism(static_cast<int>(state.range(0)));
    const step::Part21ParseResult parsed = step::parsePart21(text.data(), text.size(), step::part21ExchangeLimits);
    if (!parsed.graph) {
        state.SkipWithError("export did not parse");
        return;
    }
    const topology::BrepValidationPolicy policy;
    for (auto _ : state) benchmark::DoNotOptimize(application::verifyAp242ExportGraph(*parsed.graph, policy));
    state.counters["faces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Ap242ExportVerification)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The complete kernel validation the export runs first, apart.
void BM_Ap242ExportKernelValidation(benchmark::State& state) {
    const ExportPrism& prism = prismOf(static_cast<int>(state.range(0)));
    const topology::BrepValidationPolicy policy;
    for (auto _ : state) {
        // A fresh B-rep, so that no validation memo answers.
        state.PauseTiming();
        const auto fresh = topology::makeBrep(prism.brep->storage);
        state.ResumeTiming();
        const topology::BrepValidationReport report = topology::validateBrep(*fresh, policy);
        if (!report.valid) state.SkipWithError("the prism is not valid");
        benchmark::DoNotOptimize(report);
    }
    state.counters["faces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Ap242ExportKernelValidation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

#if MORVI_BENCH_WITH_OCCT
void BM_ReferenceExport(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "morvi_bench_ap242_export";
    std::filesystem::create_directories(folder);
    const std::filesystem::path ours = folder / ("prism_" + std::to_string(state.range(0)) + ".stp");
    test::writeText(ours, exportedPrism(static_cast<int>(state.range(0))));
    STEPControl_Reader reader;
    if (reader.ReadFile(ours.string().c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) {
        state.SkipWithError("reference reader refused our file");
        return;
    }
    const TopoDS_Shape shape = reader.OneShape();
    const std::filesystem::path theirs = folder / "reference.stp";
    // The reference allocates through malloc, past the counted operator new:
    // its heap is read from the allocator, in use once written (a floor of
    // its peak).
    const auto mallocInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    std::size_t inUse = 0;
    for (auto _ : state) {
        const std::size_t before = mallocInUse();
        STEPControl_Writer writer;
        if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) state.SkipWithError("transfer failed");
        if (writer.Write(theirs.string().c_str()) != IFSelect_RetDone) state.SkipWithError("write failed");
        inUse = mallocInUse() - before;
    }
    state.counters["faces"] = static_cast<double>(state.range(0));
    state.counters["heap_in_use_after_MiB"] = static_cast<double>(inUse) / (1 << 20);
}
BENCHMARK(BM_ReferenceExport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
