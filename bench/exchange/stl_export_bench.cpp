// STL export of a sphere, a torus, a plate with 500 holes and a 100-body
// import, each written to a file, beside Open CASCADE's BRepMesh +
// StlAPI_Writer on the same solids at the same chord and angle; and the
// writer alone in MB/s against the triangle count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "application/stl/stl_export_options.h"
#include "application/stl/stl_export_report.h"
#include "application/stl/stl_export_service.h"
#include "application/stl/stl_mesh.h"
#include "document/dispatch/document.h"
#include "tests/application/support/exchange_documents.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <StlAPI_Writer.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Vec.hxx>
#endif

namespace morvi::bench {
namespace {

using topology::testing::XY;

constexpr double kChord = 0.02;
constexpr double kAngle = 0.17453292519943295;  // the standard quality

enum StlBenchSolid : int { kSphere = 0, kTorus = 1, kPlate = 2, kHundredBoxes = 3 };

std::filesystem::path benchFile(const char* name) { return std::filesystem::temp_directory_path() / name; }

// 25 x 20 holes, each a 16-gon of radius 3 on a 10 mm grid.
std::vector<std::vector<XY>> plateHoles() {
    std::vector<std::vector<XY>> holes;
    for (int i = 0; i < 25; ++i) {
        for (int j = 0; j < 20; ++j) {
            std::vector<XY> hole = topology::testing::regularPolygon(16, 3.0, 5.0 + 10.0 * i, 5.0 + 10.0 * j);
            std::reverse(hole.begin(), hole.end());
            holes.push_back(std::move(hole));
        }
    }
    return holes;
}

std::unique_ptr<document::Document> stlBenchDocument(int solid) {
    application::testing::ExchangeDocumentBuilder builder;
    switch (solid) {
        case kSphere: (void)builder.addFeature(topology::testing::makeSphereSolid(0x901, 10).brep, "Sphere"); break;
        case kTorus: (void)builder.addFeature(topology::testing::makeTorusSolid(0x902, 20, 5).brep, "Torus"); break;
        case kPlate:
            (void)builder.addFeature(
                topology::testing::makePrism(0x903, {{0, 0}, {250, 0}, {250, 200}, {0, 200}}, 0, 5, plateHoles()).brep,
                "Plate");
            break;
        default: {
            std::shared_ptr<const topology::Brep> all = topology::testing::makeBlock(0x1000, 0, 0, 0, 5, 5, 5).brep;
            for (int k = 1; k < 100; ++k) {
                const double x = 10.0 * (k % 10), y = 10.0 * (k / 10);
                all = topology::testing::joinBreps(
                    *all, *topology::testing::makeBlock(0x1000 + static_cast<std::uint64_t>(k), x, y, 0, x + 5, y + 5, 5).brep);
            }
            (void)builder.addFeature(all, "Import");
        }
    }
    return builder.build();
}

void BM_StlExportOurs(benchmark::State& state) {
    const auto document = stlBenchDocument(static_cast<int>(state.range(0)));
    application::StlExportOptions options;
    options.tolerances = {kChord, kAngle};
    std::uint64_t triangles = 0;
    for (auto _ : state) {
        std::string output;
        const application::StlExportReport report =
            application::StlExportService::exportBodies(*document, options, output, nullptr);
        if (!report.succeeded) {
            state.SkipWithError(report.message.c_str());
            return;
        }
        std::ofstream(benchFile("morvi_bench.stl"), std::ios::binary)
            .write(output.data(), static_cast<std::streamsize>(output.size()));
        triangles = report.statistics.triangles;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_StlExportOurs)->DenseRange(kSphere, kHundredBoxes)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT
TopoDS_Shape referenceSolid(int solid) {
    switch (solid) {
        case kSphere: return BRepPrimAPI_MakeSphere(10.0).Shape();
        case kTorus: return BRepPrimAPI_MakeTorus(20.0, 5.0).Shape();
        case kPlate: {
            BRepBuilderAPI_MakePolygon outer(gp_Pnt(0, 0, 0), gp_Pnt(250, 0, 0), gp_Pnt(250, 200, 0), gp_Pnt(0, 200, 0),
                                             Standard_True);
            BRepBuilderAPI_MakeFace face(outer.Wire(), Standard_True);
            for (const std::vector<XY>& hole : plateHoles()) {
                BRepBuilderAPI_MakePolygon polygon;
                for (const XY& p : hole) polygon.Add(gp_Pnt(p.x, p.y, 0));
                polygon.Close();
                face.Add(polygon.Wire());
            }
            return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 5)).Shape();
        }
        default: {
            TopoDS_Compound compound;
            BRep_Builder builder;
            builder.MakeCompound(compound);
            for (int k = 0; k < 100; ++k) {
                const double x = 10.0 * (k % 10), y = 10.0 * (k / 10);
                builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(x, y, 0), 5, 5, 5).Shape());
            }
            return compound;
        }
    }
}

void BM_StlExportReference(benchmark::State& state) {
    const TopoDS_Shape shape = referenceSolid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        BRepTools::Clean(shape);
        BRepMesh_IncrementalMesh mesher(shape, kChord, Standard_False, kAngle, Standard_False);
        StlAPI_Writer writer;
        if (!writer.Write(shape, benchFile("reference_bench.stl").c_str())) {
            state.SkipWithError("reference writer failed");
            return;
        }
    }
    // A binary STL file: an 84-byte head and 50 bytes per triangle.
    const auto bytes = static_cast<double>(std::filesystem::file_size(benchFile("reference_bench.stl")));
    state.counters["triangles"] = (bytes - 84.0) / 50.0;
}
BENCHMARK(BM_StlExportReference)->DenseRange(kSphere, kHundredBoxes)->Unit(benchmark::kMillisecond);
#endif

// A strip of n triangles over n + 2 points with non-round coordinates.
application::StlBodyMesh writerStrip(std::int64_t count) {
    application::StlBodyMesh mesh;
    for (std::int64_t i = 0; i < count + 2; ++i)
        mesh.vertices.emplace_back(0.1234567 * static_cast<double>(i / 2), std::sin(static_cast<double>(i)) * 17.3,
                                   static_cast<double>(i % 2) * 3.71);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) mesh.triangles.push_back({i, i + 1, i + 2});
    return mesh;
}

void BM_StlWriter(benchmark::State& state) {
    const std::vector<application::StlBodyMesh> meshes = {writerStrip(state.range(0))};
    const auto format = static_cast<application::StlFormat>(state.range(1));
    std::string output;
    for (auto _ : state) {
        application::StlExportService::writeStl(meshes, format, "bench", output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(output.size()));
    state.counters["triangles"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StlWriter)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1}})
    ->ArgNames({"triangles", "ascii"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
