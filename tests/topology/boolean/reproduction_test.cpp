// Reproduction files of failed Booleans: what a file holds, that it reads back
// into the same request (operands decoding to the same B-reps, evaluating to
// the same failure), one file per content, and the folder's caps.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/codec/crc32c.h"
#include "tests/support/temp_dir.h"
#include "tests/topology/boolean/boolean_cases.h"
#include "topology/boolean/boolean_reproduction.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/encoding/brep_encoding.h"

namespace morvi::topology {
namespace {

namespace fs = std::filesystem;
using namespace testing;

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> reproductionFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".mrvbool") files.push_back(entry.path());
    return files;
}

// Points recording at a fresh folder for one test and turns it off after.
class ReproductionFolder : public ::testing::Test {
protected:
    void SetUp() override { setBooleanReproductionFolder(folder.path() / "booleans"); }
    void TearDown() override {
        setBooleanReproductionFolder({});
        setBooleanReproductionCaps({});
    }
    test::TempDir folder;
};

struct FailedBoolean {
    std::vector<SolidUnionOperand> operands;
    SolidUnionLimits limits;
    SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
    SolidUnionResult result;
};

// Two boxes sharing an edge: their union is no one solid.
FailedBoolean edgeOnlyUnion(double shift = 0.0) {
    FailedBoolean failed;
    failed.operands = operandsOf({box(0, 0, 0, 1, 1, 1), box(1, 1, shift, 2, 2, 1 + shift)});
    failed.limits.maxWork = 3'000'000;
    failed.result = evaluateSolidBoolean(SolidBooleanOperation::unite, failed.operands, 41, {}, failed.limits, {},
                                         failed.canonicalization);
    return failed;
}

std::optional<fs::path> record(const FailedBoolean& failed, const std::string& message = "Boolean failed") {
    return recordBooleanReproduction(SolidBooleanOperation::unite, failed.operands, 41, {}, failed.limits,
                                     failed.canonicalization, failed.result, message);
}

TEST_F(ReproductionFolder, AFailedBooleanReadsBackAsTheSameRequest) {
    const FailedBoolean failed = edgeOnlyUnion();
    ASSERT_EQ(failed.result.code, "boolean_disconnected_result");
    const std::optional<fs::path> file = record(failed);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->parent_path(), folder.path() / "booleans");

    const std::vector<std::uint8_t> bytes = bytesOf(*file);
    const std::string name = file->filename().string();
    ASSERT_TRUE(std::regex_match(name, std::regex("boolean-[0-9]{8}-[0-9]{6}-[0-9a-f]{8}\\.mrvbool"))) << name;
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", codec::crc32c(bytes));
    EXPECT_EQ(name.substr(name.size() - 16, 8), crc);

    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2),
              "MorviCAD Boolean reproduction 1\noperation: unite\noperands: 2\ncode: boolean_disconnected_result\n"
              "message: Boolean failed\ngeometry revision: 24, native revision 1\n\n");

    const BooleanReproduction read = readBooleanReproduction(bytes);
    EXPECT_EQ(read.operation, 0u);
    EXPECT_EQ(read.idNamespace, 41u);
    EXPECT_EQ(read.limits, failed.limits);
    EXPECT_EQ(read.canonicalizationFlags, failed.canonicalization.flagBytes());
    EXPECT_EQ(read.canonicalizationRevision, 24u);
    EXPECT_EQ(read.contextFlags, (std::array<std::uint8_t, 9>{1, 0, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(read.code, "boolean_disconnected_result");
    ASSERT_EQ(read.operands.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.operands[i].identity, failed.operands[i].identity);
        EXPECT_EQ(read.operands[i].body, failed.operands[i].body);
        EXPECT_EQ(read.operands[i].placement, failed.operands[i].placement);
        EXPECT_EQ(encodeBrep(*read.operands[i].brep, {}), encodeBrep(*failed.operands[i].brep, {}));
    }
    // Evaluated again from the file, the Boolean fails the same way.
    SolidUnionCanonicalization canonicalization;
    canonicalization.revision = read.canonicalizationRevision;
    const SolidUnionResult again = evaluateSolidBoolean(SolidBooleanOperation::unite, read.operands, read.idNamespace,
                                                        {}, read.limits, {}, canonicalization);
    EXPECT_EQ(again.code, failed.result.code);

    // The same failure again finds its file; nothing new is written.
    EXPECT_EQ(record(failed), file);
    EXPECT_EQ(reproductionFiles(folder.path() / "booleans").size(), 1u);
}

TEST_F(ReproductionFolder, NothingIsRecordedForSuccessCancellationOrWithoutAFolder) {
    FailedBoolean failed = edgeOnlyUnion();
    FailedBoolean settled = failed;
    settled.result = evaluateSolidBoolean(SolidBooleanOperation::intersect, failed.operands, 41, {}, {}, {},
                                          failed.canonicalization);
    ASSERT_TRUE(settled.result.settled());
    EXPECT_FALSE(record(settled).has_value());

    FailedBoolean cancelled = failed;
    cancelled.result = evaluateSolidBoolean(
        SolidBooleanOperation::unite, failed.operands, 41, {}, {}, [] { return true; }, failed.canonicalization);
    ASSERT_EQ(cancelled.result.code, "union_cancelled");
    EXPECT_FALSE(record(cancelled).has_value());

    FailedBoolean missing = failed;
    missing.operands[1].brep = nullptr;
    EXPECT_FALSE(record(missing).has_value()) << "an operand without B-rep cannot be written";
    BooleanReproduction bare;
    bare.operands.push_back({{1, 1}, nullptr, {}, geometry::Transform3::identity()});
    EXPECT_THROW((void)formatBooleanReproduction(bare), std::invalid_argument);

    setBooleanReproductionFolder({});
    EXPECT_FALSE(record(failed).has_value());
    EXPECT_FALSE(fs::exists(folder.path() / "booleans"));
}

TEST_F(ReproductionFolder, TextStaysOnItsLinesAndTheRecordKeepsEverything) {
    BooleanReproduction record;
    record.operation = 5;
    record.code = "union_shared_edge";
    record.message = "An edge\r\nhas 3 face uses";
    record.detail = "edge 7\nface 9";
    record.failureFaces = {{FaceId(1, 2), {1, 1}, FaceId(3, 7)}, {FaceId(1, 3), {1, 2}, FaceId(3, 3)}};
    record.importedUncertainty = 0.5;
    const PlanarSolid shared = makeBlock(5, 0, 0, 0, 1, 1, 1);
    record.operands = {operandOf(shared, 1), operandOf(shared, 2, translation(3, 0, 0))};
    const std::vector<std::uint8_t> bytes = formatBooleanReproduction(record);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("operation: intersect\n"), std::string::npos);
    EXPECT_NE(text.find("message: An edge  has 3 face uses\n"), std::string::npos);
    EXPECT_NE(text.find("detail: edge 7 face 9\n"), std::string::npos);
    EXPECT_NE(text.find("faces: operand 1 face 7, operand 2 face 3\n"), std::string::npos);

    const BooleanReproduction read = readBooleanReproduction(bytes);
    EXPECT_EQ(read.operation, 5u);
    EXPECT_EQ(read.message, record.message);
    EXPECT_EQ(read.detail, record.detail);
    EXPECT_EQ(read.failureFaces, record.failureFaces);
    EXPECT_EQ(read.importedUncertainty, 0.5);
    ASSERT_EQ(read.operands.size(), 2u);
    EXPECT_EQ(read.operands[0].brep, read.operands[1].brep) << "one payload for the shared B-rep";
    EXPECT_EQ(read.operands[1].placement, translation(3, 0, 0));

    // One payload, not two: the file is shorter than with two B-reps.
    BooleanReproduction apart = record;
    apart.operands[1] = operandOf(makeBlock(5, 0, 0, 0, 1, 1, 1), 2, translation(3, 0, 0));
    EXPECT_GT(formatBooleanReproduction(apart).size(), bytes.size());

    // A cut-off file or a wrong header is refused.
    for (const std::size_t keep : {std::size_t{10}, text.find("\n\n") + 2, bytes.size() - 1}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_THROW((void)readBooleanReproduction(cut), std::runtime_error) << keep;
    }
}

TEST_F(ReproductionFolder, TheFolderKeepsTheNewestWithinItsCountAndSize) {
    const fs::path booleans = folder.path() / "booleans";
    fs::create_directories(booleans);
    std::ofstream(booleans / "notes.txt") << "kept";

    setBooleanReproductionCaps({3, 1ULL << 30});
    std::vector<fs::path> written;
    for (int i = 0; i < 5; ++i) {
        const std::optional<fs::path> file = record(edgeOnlyUnion(0.1 * i));
        ASSERT_TRUE(file.has_value());
        written.push_back(*file);
        EXPECT_TRUE(fs::exists(*file)) << "the file just written stays";
        EXPECT_LE(reproductionFiles(booleans).size(), 3u);
    }
    EXPECT_TRUE(fs::exists(booleans / "notes.txt"));

    const std::uint64_t size = fs::file_size(written.back());
    setBooleanReproductionCaps({40, size * 5 / 2});
    const std::optional<fs::path> last = record(edgeOnlyUnion(0.7));
    ASSERT_TRUE(last.has_value());
    std::uint64_t total = 0;
    for (const fs::path& file : reproductionFiles(booleans)) total += fs::file_size(file);
    EXPECT_LE(total, size * 5 / 2);
    EXPECT_TRUE(fs::exists(*last));

    // A file that alone breaks the size cap is not written.
    setBooleanReproductionCaps({40, size / 2});
    EXPECT_FALSE(record(edgeOnlyUnion(0.9)).has_value());
}

}  // namespace
}  // namespace morvi::topology
