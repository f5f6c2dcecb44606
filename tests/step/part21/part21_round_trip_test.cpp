// Round trips are the oracle of reading and writing: a built graph written
// and read again is the same graph, and reading then writing every fixture
// is a fixed point.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "step/part21/part21_graph.h"
#include "step/part21/part21_graph_builder.h"
#include "step/part21/part21_writer.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/test_data.h"
#include "tests/support/text_file.h"

namespace morvi::step {
namespace {

using test::none;
using test::record;

// A value of every writable kind, nested up to `depth`, drawn from `random`.
Part21Value randomValue(std::mt19937_64& random, int depth, std::uint64_t firstId, std::uint64_t count) {
    const int kind = std::uniform_int_distribution<int>(0, depth > 0 ? 9 : 7)(random);
    switch (kind) {
        case 0:
            return Part21Value::unset(none);
        case 1:
            return Part21Value::derived(none);
        case 2:
            return Part21Value::integer(static_cast<std::int64_t>(random() >> 1) * (random() % 2 ? 1 : -1), none);
        case 3: {
            // Any finite double within the reader's magnitude, subnormals included.
            double value;
            do {
                value = std::bit_cast<double>(random());
            } while (!std::isfinite(value) || std::fabs(value) > 1e100);
            return Part21Value::real(value, none);
        }
        case 4: {
            static const char* pieces[] = {"a", "'",    "\\",   "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                           " ", "\x01", "\x7F", "Z"};
            std::string text;
            const int length = std::uniform_int_distribution<int>(0, 6)(random);
            for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
            return Part21Value::string(std::move(text), none);
        }
        case 5:
            return Part21Value::enumeration(random() % 2 ? "T" : "_NAME_1", none);
        case 6:
            return Part21Value::binary(random() % 2 ? "0" : "3ABCDEF0", none);
        case 7:
            return Part21Value::reference(firstId + random() % count, none);
        case 8:
            return Part21Value::typed("LENGTH_MEASURE", randomValue(random, depth - 1, firstId, count), none);
        default: {
            std::vector<Part21Value> elements;
            const int size = std::uniform_int_distribution<int>(0, 4)(random);
            for (int i = 0; i < size; ++i) elements.push_back(randomValue(random, depth - 1, firstId, count));
            return Part21Value::aggregate(std::move(elements), none);
        }
    }
}

TEST(Part21RoundTripTest, BuiltGraphsReadBackEqual) {
    std::mt19937_64 random(20260101);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        Part21GraphBuilder builder(1 + random() % 1000);
        const std::uint64_t first = builder.nextInstanceId();
        constexpr std::uint64_t instances = 40;
        builder.addHeaderRecord(record("FILE_DESCRIPTION", {randomValue(random, 2, 1, 1)}));
        builder.addHeaderRecord(record("FILE_NAME", {Part21Value::string("n", none)}));
        builder.addHeaderRecord(record("FILE_SCHEMA", {randomValue(random, 2, 1, 1)}));
        for (std::uint64_t i = 0; i < instances; ++i) {
            std::vector<Part21EntityRecord> records;
            const int recordCount = random() % 4 == 0 ? 2 : 1;
            for (int r = 0; r < recordCount; ++r) {
                std::vector<Part21Value> parameters;
                const int count = std::uniform_int_distribution<int>(0, 5)(random);
                for (int p = 0; p < count; ++p) {
                    parameters.push_back(randomValue(random, 3, first, instances));
                }
                records.push_back(record(r == 0 ? "ENTITY_A" : "ENTITY_B", std::move(parameters)));
            }
            (void)builder.add(std::move(records));
        }
        Part21ParseResult built = builder.finish();
        ASSERT_TRUE(built.graph.has_value()) << built.diagnostics.front().message;
        const Part21WriteResult text = writePart21(*built.graph, {});
        ASSERT_TRUE(text.text.has_value()) << text.diagnostics.front().message;
        const Part21Graph read = test::parsedGraph(*text.text);
        EXPECT_EQ(test::graphContentDifference(*built.graph, read), "");
        EXPECT_EQ(writePart21(read, {}).text, text.text);
    }
}

TEST(Part21RoundTripTest, EveryFixtureIsAFixedPoint) {
    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(morvi::test::testDataFolder() / "step"))
        if (entry.path().extension() == ".stp") fixtures.push_back(entry.path());
    ASSERT_FALSE(fixtures.empty());
    for (const std::filesystem::path& fixture : fixtures) {
        SCOPED_TRACE(fixture.filename().string());
        const Part21Graph original = test::parsedGraph(morvi::test::readText(fixture));
        const Part21WriteResult first = writePart21(original, {});
        ASSERT_TRUE(first.text.has_value());
        const Part21Graph again = test::parsedGraph(*first.text);
        EXPECT_EQ(test::graphContentDifference(original, again), "");
        EXPECT_EQ(writePart21(again, {}).text, first.text);
    }
}

TEST(Part21RoundTripTest, FixtureValuesDecodeAsWritten) {
    const Part21Graph graph = test::parsedGraph(
        morvi::test::readText(morvi::test::testDataFolder() / "step" / "escapes_sections_and_complex_instances.stp"));
    ASSERT_EQ(graph.header.size(), 4u);
    EXPECT_EQ(graph.header[1].parameters[0].text(), "caf\xC3\xA9.stp");
    EXPECT_EQ(graph.header[1].parameters[2].asAggregate().elements[0].text(), "\xC3\x85sa");
    ASSERT_EQ(graph.dataSections.size(), 2u);
    EXPECT_EQ(graph.dataSections[0].parameters.size(), 2u);
    EXPECT_EQ(graph.find(12)->records.size(), 3u);
    const auto& sample = graph.find(14)->records[0].parameters;
    EXPECT_EQ(sample[0].text(), "it's \\ \xF0\x9F\x98\x80 \xC3\xA9");
    EXPECT_EQ(sample[1].text(), "3A0");
    EXPECT_EQ(sample[6].asInteger(), -9223372036854775807);
    EXPECT_EQ(sample[7].asReal(), 1e-310);
    // CR LF line ends: #10 is on line 10 (the comment spans two lines).
    EXPECT_EQ(graph.find(10)->range.begin.line, 11u);
    EXPECT_EQ(graph.find(10)->range.begin.column, 1u);
    EXPECT_EQ(graph.find(7)->records[0].parameters[0].asReference(), 7u);
}

TEST(Part21ValueTest, KeepsKindAndPayloadTogether) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        try {
            (void)Part21Value::real(bad, none);
            ADD_FAILURE() << "a non-finite real was made";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Part 21 real must be finite");
        }
    }
    EXPECT_TRUE(std::signbit(Part21Value::real(-0.0, none).asReal()));
    EXPECT_EQ(Part21Value::real(std::numeric_limits<double>::max(), none).asReal(), std::numeric_limits<double>::max());
    EXPECT_EQ(Part21Value::enumeration("T", none).text(), "T");
    EXPECT_THROW((void)Part21Value::real(1.0, none).asInteger(), std::bad_variant_access);
    EXPECT_THROW((void)Part21Value::integer(1, none).asReal(), std::bad_variant_access);
    EXPECT_THROW((void)Part21Value::string("x", none).asReference(), std::bad_variant_access);

    // A copy shares the aggregate and outlives the value it was copied from.
    std::optional<Part21Value> original =
        Part21Value::aggregate({Part21Value::string("kept", none), Part21Value::integer(3, none)}, none);
    const Part21Value copy = *original;
    EXPECT_EQ(&copy.asAggregate(), &original->asAggregate());
    original.reset();
    ASSERT_EQ(copy.asAggregate().elements.size(), 2u);
    EXPECT_EQ(copy.asAggregate().elements[0].text(), "kept");
}

TEST(Part21ValueTest, TrimsOnlyTheFourBlanks) {
    EXPECT_EQ(trimPart21Text(" \t name \r\n"), "name");
    EXPECT_EQ(trimPart21Text("\vname\f"), "\vname\f");
    EXPECT_EQ(trimPart21Text("  a b  "), "a b");
    EXPECT_EQ(trimPart21Text(" \t\r\n"), "");
    EXPECT_EQ(trimPart21Text(""), "");
}

}  // namespace
}  // namespace morvi::step
