// Files of the reference writer read here, and this writer's text read by
// the reference reader: a box, a cylinder and a torus in millimetres, metres
// and inches.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "step/part21/part21_parser.h"
#include "step/part21/part21_writer.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"
#endif

namespace morvi::step {
namespace {

#if MORVI_TEST_WITH_OCCT

TEST(Part21ReferenceReaderTest, ReadsReferenceFilesAndWritesWhatTheReferenceReads) {
    const morvi::test::TempDir folder;
    struct Case {
        const char* name;
        test::ReferenceSolid solid;
    };
    const Case solids[] = {{"box", test::ReferenceSolid::box},
                           {"cylinder", test::ReferenceSolid::cylinder},
                           {"torus", test::ReferenceSolid::torus}};
    for (const Case& c : solids) {
        for (const char* unit : {"MM", "M", "INCH"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + unit);
            const std::filesystem::path theirs = folder / (std::string(c.name) + "_" + unit + ".stp");
            const double volume = test::writeReferenceSolids(c.solid, 1, unit, theirs);
            ASSERT_GT(volume, 0.0);

            const std::string text = morvi::test::readText(theirs);
            const Part21ParseResult parsed = parsePart21(text.data(), text.size(), part21ExchangeLimits);
            ASSERT_TRUE(parsed.graph.has_value())
                << parsed.diagnostics.front().message << " at byte " << parsed.diagnostics.front().range.begin.offset;
            EXPECT_TRUE(parsed.diagnostics.empty());
            std::int64_t instances = 0;
            for (const Part21DataSection& section : parsed.graph->dataSections)
                instances += static_cast<std::int64_t>(section.instances.size());
            EXPECT_EQ(instances, test::referenceEntityCount(theirs));

            const Part21WriteResult ours = writePart21(*parsed.graph, {});
            ASSERT_TRUE(ours.text.has_value());
            const std::filesystem::path oursPath = folder / (std::string(c.name) + "_" + unit + "_ours.stp");
            morvi::test::writeText(oursPath, *ours.text);
            EXPECT_EQ(test::referenceEntityCount(oursPath), instances);
            // Inches cost the reference's own round trip about 1e-12 of the
            // volume, so our text is held to what the reference reads from its
            // own file, and that to the solid.
            const double theirVolume = test::referenceVolume(theirs);
            EXPECT_NEAR(theirVolume, volume, 1e-10 * volume);
            EXPECT_NEAR(test::referenceVolume(oursPath), theirVolume, 1e-12 * theirVolume);
            EXPECT_EQ(test::graphContentDifference(*parsed.graph, test::parsedGraph(*ours.text)), "");
        }
    }
}

#else

TEST(Part21ReferenceReaderTest, ReadsReferenceFilesAndWritesWhatTheReferenceReads) {
    GTEST_SKIP() << "the reference library's exchange toolkits are not installed (scripts/test installs them)";
}

#endif

}  // namespace
}  // namespace morvi::step
