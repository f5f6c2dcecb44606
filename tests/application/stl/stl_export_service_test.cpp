// The STL export of document bodies: its refusals in order, the triangle
// budget, body choice, placement, progress and cancellation, and files that
// two independent readers take as closed solids of the reported volume.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "application/document_processing_observer.h"
#include "application/stl/stl_export_options.h"
#include "application/stl/stl_export_report.h"
#include "application/stl/stl_export_service.h"
#include "document/dispatch/document.h"
#include "geometry/primitives/transform3.h"
#include "tests/application/support/exchange_documents.h"
#include "tests/application/stl/stl_reference_readers.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::application {
namespace {

using testing::ExchangeDocumentBuilder;

class StageLog final : public DocumentProcessingObserver {
public:
    explicit StageLog(std::size_t refuseAt = 0) : refuseAt_(refuseAt) {}
    bool progress(DocumentProcessingStage stage, std::uint64_t done, std::uint64_t total) override {
        calls.emplace_back(static_cast<int>(stage), done, total);
        return calls.size() != refuseAt_;
    }
    std::vector<std::tuple<int, std::uint64_t, std::uint64_t>> calls;

private:
    std::size_t refuseAt_;
};

StlExportOptions optionsWith(StlFormat format, double chord = 0.02) {
    StlExportOptions options;
    options.format = format;
    options.tolerances.chord = chord;
    return options;
}

TEST(StlExportService, RefusalsComeInOrderAndLeaveTheOutput) {
    ExchangeDocumentBuilder builder;
    const auto box = builder.addFeature(topology::testing::makeBlock(0x301, 0, 0, 0, 2, 3, 4).brep, "Box");
    const auto sheet =
        builder.addFeature(testing::withSolidFlag(*topology::testing::makeBlock(0x302, 5, 0, 0, 6, 1, 1).brep, false),
                           "Sheet");
    const auto document = builder.build();

    const auto invalid = [](auto change) {
        StlExportOptions options;
        change(options);
        return options;
    };
    struct Case {
        const char* name;
        StlExportOptions options;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"angle pi and limit 0", invalid([](StlExportOptions& o) {
             o.tolerances.normalAngle = std::numbers::pi;
             o.triangleLimit = 0;
         }),
         "invalid_tolerance",
         "STL export tolerances must be finite and positive, with a normal angle below 180 degrees"},
        {"chord NaN", invalid([](StlExportOptions& o) { o.tolerances.chord = std::nan(""); }), "invalid_tolerance",
         "STL export tolerances must be finite and positive, with a normal angle below 180 degrees"},
        {"limit 0", invalid([](StlExportOptions& o) { o.triangleLimit = 0; }), "invalid_limit",
         "STL triangle limit must be between 1 and 100000000"},
        {"limit too high", invalid([](StlExportOptions& o) { o.triangleLimit = 100'000'001; }), "invalid_limit",
         "STL triangle limit must be between 1 and 100000000"},
        {"duplicate", invalid([&](StlExportOptions& o) { o.bodies = {box[0], box[0]}; }), "duplicate_body",
         "A body was requested more than once"},
        {"unknown", invalid([&](StlExportOptions& o) { o.bodies = {box[0], document::BodyId(9, 9)}; }),
         "body_not_exportable",
         "A requested body is not an active result body (it may be consumed, suppressed or rolled back)"},
        {"surface", invalid([&](StlExportOptions& o) { o.bodies = {sheet[0]}; }), "not_a_solid",
         "A requested body is an open surface model; STL export writes closed solid bodies only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "kept";
        const StlExportReport report = StlExportService::exportBodies(*document, c.options, output, nullptr);
        EXPECT_FALSE(report.succeeded);
        EXPECT_FALSE(report.cancelled);
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.message, c.message);
        EXPECT_TRUE(report.bodies.empty());
        EXPECT_EQ(output, "kept");
    }

    // Nothing shown: only the surface, and the box hidden.
    ExchangeDocumentBuilder hidden;
    const auto hiddenBox = hidden.addFeature(topology::testing::makeBlock(0x303, 0, 0, 0, 1, 1, 1).brep, "Box");
    hidden.setVisibility(hiddenBox[0], 2);
    std::string output;
    const StlExportReport none = StlExportService::exportBodies(*hidden.build(), {}, output, nullptr);
    EXPECT_EQ(none.code, "no_exportable_body");
    EXPECT_EQ(none.message, "The document has no shown solid body to export");
}

TEST(StlExportService, ShownSolidsInDisplayOrderHiddenOnlyByName) {
    ExchangeDocumentBuilder builder;
    const auto first = builder.addFeature(topology::testing::makeBlock(0x311, 0, 0, 0, 1, 1, 1).brep, "A");
    const auto hidden = builder.addFeature(topology::testing::makeBlock(0x312, 2, 0, 0, 3, 1, 1).brep, "B");
    const auto ghost = builder.addFeature(topology::testing::makeBlock(0x313, 4, 0, 0, 5, 1, 1).brep, "C");
    (void)builder.addFeature(testing::withSolidFlag(*topology::testing::makeBlock(0x314, 6, 0, 0, 7, 1, 1).brep, false),
                             "D");
    builder.setVisibility(hidden[0], 2);
    builder.setVisibility(ghost[0], 1);
    const auto document = builder.build();
    EXPECT_EQ(StlExportService::shownSolidBodies(*document), (std::vector<document::BodyId>{first[0], ghost[0]}));

    std::string output;
    StlExportOptions options;
    options.bodies = {hidden[0], first[0]};
    const StlExportReport report = StlExportService::exportBodies(*document, options, output, nullptr);
    ASSERT_TRUE(report.succeeded) << report.message;
    EXPECT_EQ(report.bodies, options.bodies);
    EXPECT_EQ(report.statistics.bodies, 2U);
    EXPECT_EQ(report.statistics.volume, 2.0);
    EXPECT_EQ(report.statistics.bounds.minimum(), geometry::Point3(0, 0, 0));
    EXPECT_EQ(report.statistics.bounds.maximum(), geometry::Point3(3, 1, 1));
    EXPECT_TRUE(report.warnings.empty());
}

TEST(StlExportService, TriangleLimitIsExactAndSpansBodies) {
    ExchangeDocumentBuilder builder;
    (void)builder.addFeature(topology::testing::makeCylinderSolid(0x321, 5, 10).brep, "Cylinder");
    (void)builder.addFeature(topology::testing::makeBlock(0x322, 20, 0, 0, 21, 1, 1).brep, "Box");
    const auto document = builder.build();
    std::string output;
    StlExportOptions options;
    const StlExportReport full = StlExportService::exportBodies(*document, options, output, nullptr);
    ASSERT_TRUE(full.succeeded) << full.message;
    const std::uint64_t triangles = full.statistics.triangles;
    ASSERT_GT(triangles, 12U);

    for (const std::uint64_t limit : {triangles, triangles - 1, triangles - 12, triangles - 13}) {
        SCOPED_TRACE(limit);
        options.triangleLimit = limit;
        std::string text = "kept";
        const StlExportReport report = StlExportService::exportBodies(*document, options, text, nullptr);
        const bool fits = limit == triangles;
        EXPECT_EQ(report.succeeded, fits);
        if (fits) continue;
        EXPECT_EQ(report.code, "stl_triangle_limit");
        EXPECT_EQ(report.message, "The export would exceed the STL triangle limit; choose a coarser export quality");
        EXPECT_EQ(text, "kept");
    }
}

TEST(StlExportService, PlacementProgressAndCancellation) {
    ExchangeDocumentBuilder builder;
    const geometry::Transform3 shift =
        geometry::Transform3::fromMatrix({1, 0, 0, 10, 0, 1, 0, -20, 0, 0, 1, 30, 0, 0, 0, 1});
    const auto two = builder.addFeature(
        topology::testing::joinBreps(*topology::testing::makeBlock(0x331, 0, 0, 0, 1, 2, 3).brep,
                                     *topology::testing::makeBlock(0x332, 5, 0, 0, 6, 1, 1).brep),
        "Pair", shift);
    const auto document = builder.build();

    StageLog log;
    std::string output;
    const StlExportReport report = StlExportService::exportBodies(*document, {}, output, &log);
    ASSERT_TRUE(report.succeeded) << report.message;
    EXPECT_EQ(report.bodies, two);
    EXPECT_EQ(report.statistics.bounds.minimum(), geometry::Point3(10, -20, 30));
    EXPECT_EQ(report.statistics.bounds.maximum(), geometry::Point3(16, -18, 33));
    EXPECT_EQ(report.statistics.volume, 7.0);
    EXPECT_EQ(log.calls, (std::vector<std::tuple<int, std::uint64_t, std::uint64_t>>{{4, 1, 2}, {4, 2, 2}, {6, 24, 24}}));
    EXPECT_EQ(output.size(), 84U + 50U * 24U);

    for (std::size_t refuseAt : {1, 3}) {
        StageLog refusing(refuseAt);
        std::string kept = "kept";
        const StlExportReport cancelled = StlExportService::exportBodies(*document, {}, kept, &refusing);
        EXPECT_FALSE(cancelled.succeeded);
        EXPECT_TRUE(cancelled.cancelled);
        EXPECT_EQ(cancelled.code, "operation_cancelled");
        EXPECT_EQ(cancelled.message, "STL export was cancelled");
        EXPECT_EQ(kept, "kept");
        EXPECT_EQ(refusing.calls.size(), refuseAt);
    }
}

TEST(StlExportService, ArithmeticFailureIsAReportNotAnException) {
    // A placement that scales by 1e110 keeps every coordinate finite, but the
    // volume products overflow.
    ExchangeDocumentBuilder builder;
    const double s = 1e110;
    (void)builder.addFeature(topology::testing::makeBlock(0x341, 0, 0, 0, 2, 3, 4).brep, "Huge",
                             geometry::Transform3::fromMatrix({s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}));
    std::string output = "kept";
    StlExportReport report;
    ASSERT_NO_THROW(report = StlExportService::exportBodies(*builder.build(), {}, output, nullptr));
    EXPECT_EQ(report.code, "stl_tessellation_failed");
    EXPECT_EQ(report.message, "STL export failed: Geometry coordinates must be finite");
    EXPECT_EQ(output, "kept");
}

TEST(StlExportService, ReferenceReadersSeeClosedSolidsOfTheReportedVolume) {
    ExchangeDocumentBuilder builder;
    (void)builder.addFeature(topology::testing::makeBlock(0x351, 0, 0, 0, 2, 3, 4).brep, "Box");
    (void)builder.addFeature(topology::testing::makeCylinderSolid(0x352, 5, 10).brep, "Cylinder",
                             geometry::Transform3::fromMatrix({1, 0, 0, 20, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    (void)builder.addFeature(topology::testing::makeSphereSolid(0x353, 3).brep, "Sphere",
                             geometry::Transform3::fromMatrix({1, 0, 0, -20, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    (void)builder.addFeature(topology::testing::makeTorusSolid(0x354, 6, 2).brep, "Torus",
                             geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 1, 0, 40, 0, 0, 1, 0, 0, 0, 0, 1}));
    const auto document = builder.build();
    for (const StlFormat format : {StlFormat::binary, StlFormat::ascii}) {
        const bool ascii = format == StlFormat::ascii;
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        std::string output;
        StlExportOptions options = optionsWith(format, 0.05);
        options.name = "Four solids";
        const StlExportReport report = StlExportService::exportBodies(*document, options, output, nullptr);
        ASSERT_TRUE(report.succeeded) << report.message;
        const StlMeshStatistics& s = report.statistics;
        EXPECT_EQ(s.openEdges + s.nonManifoldEdges + s.inconsistentEdges, 0U);
        EXPECT_EQ(s.bodies, 4U);
        if (ascii) {
            EXPECT_TRUE(output.starts_with("solid Four_solids\n"));
        }
        const auto file = testing::keepStlFile(ascii ? "four_solids_ascii.stl" : "four_solids_binary.stl", output);

        if (const auto read = testing::readStlWithReference(file)) {
            EXPECT_EQ(read->triangles, s.triangles);
            EXPECT_EQ(read->openEdges, 0U);
            EXPECT_NEAR(read->volume, s.volume, 1e-6 * s.volume);
        }
        if (const auto admesh = testing::checkStlWithAdmesh(file)) {
            EXPECT_EQ(admesh->facets, s.triangles);
            EXPECT_EQ(admesh->disconnectedFacets, 0U);
            EXPECT_EQ(admesh->facetsReversed, 0U);
            // admesh sums the volume in single precision.
            EXPECT_NEAR(admesh->volume, s.volume, 1e-5 * s.volume);
        } else {
            ADD_FAILURE() << "admesh is not installed (scripts/lib/common.sh lists it)";
        }
    }
}

TEST(StlExportService, BoxVolumeExactCylinderApproachesFromBelow) {
    ExchangeDocumentBuilder builder;
    const auto box = builder.addFeature(topology::testing::makeBlock(0x361, 0, 0, 0, 2, 3, 4).brep, "Box");
    const auto cylinder = builder.addFeature(topology::testing::makeCylinderSolid(0x362, 5, 10).brep, "Cylinder");
    const auto document = builder.build();

    std::string output;
    StlExportOptions options;
    options.bodies = box;
    const StlExportReport boxReport = StlExportService::exportBodies(*document, options, output, nullptr);
    ASSERT_TRUE(boxReport.succeeded);
    EXPECT_EQ(boxReport.statistics.volume, 24.0);
    if (const auto read = testing::readStlWithReference(testing::keepStlFile("box.stl", output))) {
        EXPECT_EQ(read->volume, 24.0);
        EXPECT_EQ(read->nodes, 8U);
    }

    const double exact = std::numbers::pi * 25.0 * 10.0;
    double previous = 0.0;
    for (const double chord : {0.5, 0.1, 0.02, 0.005}) {
        SCOPED_TRACE(chord);
        options = optionsWith(StlFormat::binary, chord);
        options.tolerances.normalAngle = 1.0;  // the chord decides
        options.bodies = cylinder;
        const StlExportReport report = StlExportService::exportBodies(*document, options, output, nullptr);
        ASSERT_TRUE(report.succeeded) << report.message;
        const auto read = testing::readStlWithReference(testing::keepStlFile("cylinder.stl", output));
        const double volume = read ? read->volume : report.statistics.volume;
        EXPECT_LT(volume, exact);
        EXPECT_GT(volume, previous);
        // An inscribed polygon loses at most about 2 chord / r of the area.
        EXPECT_GT(volume, exact * (1.0 - 2.5 * chord / 5.0));
        previous = volume;
    }
}

TEST(StlExportOptions, PresetsAndTextFallbacks) {
    struct Case {
        const char* quality;
        const char* format;
        const char* fallbackQuality;
        const char* fallbackFormat;
        double chord;
        double angle;
        StlFormat expected;
    };
    const Case cases[] = {
        {"fine", "ascii", "coarse", "binary", 0.005, 0.08726646259971647, StlFormat::ascii},
        {"Fine", "ASCII", "coarse", "ascii", 0.1, 0.3490658503988659, StlFormat::ascii},
        {"", "", "fine", "binary", 0.005, 0.08726646259971647, StlFormat::binary},
        {"x", "binary", "x", "ascii", 0.02, 0.17453292519943295, StlFormat::binary},
        {"standard", "x", "fine", "x", 0.02, 0.17453292519943295, StlFormat::binary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const StlExportOptions options = stlExportOptionsFromText(c.quality, c.format, c.fallbackQuality, c.fallbackFormat);
        EXPECT_EQ(options.tolerances.chord, c.chord);
        EXPECT_EQ(options.tolerances.normalAngle, c.angle);
        EXPECT_EQ(options.format, c.expected);
        EXPECT_TRUE(options.bodies.empty());
        EXPECT_TRUE(options.name.empty());
        EXPECT_EQ(options.triangleLimit, 20'000'000U);
    }
    EXPECT_EQ(stlQualityTolerances(static_cast<StlExportQuality>(9)).chord, 0.02);
    EXPECT_EQ(stlQualityTolerances(StlExportQuality::coarse).chord, 0.1);
}

}  // namespace
}  // namespace morvi::application
