// The graph builder's numbering and refusals, and the writer's layout,
// number and string forms, orderings, observer and refusals.

#include "step/part21/part21_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "step/part21/part21_graph_builder.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_observers.h"
#include "step/part21/step_diagnostic.h"
#include "tests/step/support/part21_text.h"
#include "tests/step/support/scripted_observer.h"

namespace morvi::step {
namespace {

using C = StepDiagnosticCode;
using test::none;
using test::record;

void addStandardHeader(Part21GraphBuilder& builder) {
    builder.addHeaderRecord(record("FILE_DESCRIPTION", {Part21Value::aggregate({}, none)}));
    builder.addHeaderRecord(record("FILE_NAME", {Part21Value::string("n", none)}));
    builder.addHeaderRecord(record("FILE_SCHEMA", {Part21Value::aggregate({Part21Value::string("S", none)}, none)}));
}

Part21Graph finished(Part21GraphBuilder& builder) {
    Part21ParseResult result = builder.finish();
    if (!result.graph) {
        ADD_FAILURE() << result.diagnostics.front().message;
        return Part21Graph{};
    }
    return std::move(*result.graph);
}

std::string written(const Part21Graph& graph, const std::vector<std::vector<std::uint64_t>>& ordering = {}) {
    Part21WriteResult result = writePart21(graph, ordering);
    if (!result.text) {
        ADD_FAILURE() << result.diagnostics.front().message;
        return "";
    }
    return *result.text;
}

TEST(Part21GraphBuilderTest, NumbersInstancesAndFinishesOnce) {
    Part21GraphBuilder builder;
    EXPECT_EQ(builder.addRecord(record("A")), 1u);
    EXPECT_EQ(builder.add({record("B"), record("C")}), 2u);
    addStandardHeader(builder);  // header records added later still come first
    EXPECT_THROW((void)builder.add({}), std::invalid_argument);
    const Part21Graph graph = finished(builder);
    ASSERT_EQ(graph.dataSections.size(), 1u);
    EXPECT_EQ(graph.find(2)->records.size(), 2u);
    EXPECT_EQ(graph.dataSections[0].range, none);
    EXPECT_EQ(written(graph),
              "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(());\nFILE_NAME('n');\nFILE_SCHEMA(('S'));\nENDSEC;\n"
              "DATA;\n#1=A();\n#2=(B()C());\nENDSEC;\nEND-ISO-10303-21;\n");

    const Part21ParseResult again = builder.finish();
    ASSERT_EQ(again.diagnostics.size(), 1u);
    EXPECT_EQ(again.diagnostics[0].code, C::invalidFileStructure);
    EXPECT_EQ(again.diagnostics[0].message, "Part 21 graph builder was consumed");
    try {
        (void)builder.addRecord(record("D"));
        ADD_FAILURE() << "add after finish";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Part 21 graph builder was consumed");
    }
    EXPECT_THROW(builder.addHeaderRecord(record("E")), std::logic_error);
}

TEST(Part21GraphBuilderTest, RefusesIncompleteOrDanglingGraphs) {
    Part21GraphBuilder headerOnly;
    addStandardHeader(headerOnly);
    Part21ParseResult result = headerOnly.finish();
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].message, "Programmatic Part 21 graph requires a header and DATA section");
    EXPECT_EQ(result.diagnostics[0].section, 0u);

    Part21GraphBuilder dangling;
    addStandardHeader(dangling);
    (void)dangling.addRecord(record("A", {Part21Value::reference(9, none)}));
    result = dangling.finish();
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].code, C::unresolvedReference);
    EXPECT_EQ(result.diagnostics[0].message, "Unresolved STEP reference #9");
    EXPECT_EQ(result.diagnostics[0].instance, 1u);
}

TEST(Part21GraphBuilderTest, HandsOutTheLastIdentifierOnceThenThrows) {
    Part21GraphBuilder builder(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(builder.addRecord(record("A")), std::numeric_limits<std::uint64_t>::max());
    try {
        (void)builder.addRecord(record("B"));
        ADD_FAILURE() << "the wrapped sequence handed out an identifier";
    } catch (const std::overflow_error& error) {
        EXPECT_STREQ(error.what(), "STEP instance sequence exhausted");
    }
}

TEST(Part21WriterTest, FormatsRealsForAnExactReadBack) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.5, "0.5"},
        {0.1, "0.10000000000000001"},
        {0.0001, "0.0001"},
        {1e-5, "1.0000000000000001E-05"},
        {1e16, "10000000000000000.0"},
        {1e17, "1E+17"},
        {1e20, "1E+20"},
        {-2.5e-300, "-2.5E-300"},
        {1.0 / 3.0, "0.33333333333333331"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(formatPart21Real(c.value, out));
        EXPECT_EQ(out, c.text);
    }
    std::string out;
    EXPECT_FALSE(formatPart21Real(std::nan(""), out));
    EXPECT_FALSE(formatPart21Real(-std::numeric_limits<double>::infinity(), out));
}

TEST(Part21WriterTest, EscapesStringsToPrintableAscii) {
    struct Case {
        std::string text;
        bool writable;
        std::string written;
    };
    const Case cases[] = {
        {"it's", true, "'it''s'"},
        {"a\\b", true, "'a\\X2\\005C\\X0\\b'"},
        {"\xC3\xA9\xC3\xA8", true, "'\\X2\\00E9\\X0\\\\X2\\00E8\\X0\\'"},
        {"\xF0\x9F\x98\x80", true, "'\\X4\\0001F600\\X0\\'"},
        {"tab\t\x7F", true, "'tab\\X2\\0009\\X0\\\\X2\\007F\\X0\\'"},
        {"bad \xFF", false, ""},
        {"\xC3", false, ""},
        {"\xED\xA0\x80", false, ""},
        {"\xE0\x80\x80", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(writePart21String(c.text, out), c.writable) << c.text;
        if (c.writable) {
            EXPECT_EQ(out, c.written);
        }
    }
}

TEST(Part21WriterTest, WritesEveryValueKind) {
    Part21GraphBuilder builder;
    addStandardHeader(builder);
    const std::uint64_t target = builder.addRecord(record("T"));
    (void)builder.addRecord(record(
        "R", {Part21Value::integer(std::numeric_limits<std::int64_t>::min(), none), Part21Value::real(1.0, none),
              Part21Value::string("it's", none), Part21Value::enumeration("T", none), Part21Value::binary("0FF", none),
              Part21Value::reference(target, none), Part21Value::unset(none), Part21Value::derived(none),
              Part21Value::typed("LENGTH_MEASURE", Part21Value::real(2.5, none), none),
              Part21Value::aggregate({Part21Value::integer(1, none), Part21Value::aggregate({}, none)}, none)}));
    const std::string text = written(finished(builder));
    EXPECT_NE(text.find("#2=R(-9223372036854775808,1.0,'it''s',.T.,\"0FF\",#1,$,*,LENGTH_MEASURE(2.5),(1,()));\n"),
              std::string::npos)
        << text;
}

using StoppingWriteObserver = test::ScriptedObserver<Part21WriteObserver>;

TEST(Part21WriterTest, FollowsAnOrderingAndRefusesWhatIsNotAPermutation) {
    Part21Graph graph;
    graph.header = {record("FILE_DESCRIPTION"), record("FILE_NAME"), record("FILE_SCHEMA")};
    graph.dataSections.push_back({{}, {{1, {record("A")}, none}, {2, {record("B")}, none}}, none});
    graph.dataSections.push_back({{Part21Value::integer(5, none)}, {{3, {record("C")}, none}}, none});
    ASSERT_TRUE(graph.indexInstances(part21ExchangeLimits).empty());

    EXPECT_EQ(written(graph, {{2, 1}, {3}}),
              "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION();\nFILE_NAME();\nFILE_SCHEMA();\nENDSEC;\n"
              "DATA;\n#2=B();\n#1=A();\nENDSEC;\nDATA(5);\n#3=C();\nENDSEC;\nEND-ISO-10303-21;\n");

    const std::vector<std::vector<std::vector<std::uint64_t>>> notPermutations = {
        {{1, 1}, {3}}, {{1, 3}, {3}}, {{1, 9}, {3}}, {{1}, {3}}};
    for (const auto& ordering : notPermutations) {
        const Part21WriteResult result = writePart21(graph, ordering);
        EXPECT_FALSE(result.text.has_value());
        ASSERT_EQ(result.diagnostics.size(), 1u);
        EXPECT_EQ(result.diagnostics[0].message, "Caller-supplied entity ordering is not an exact permutation");
    }
    StoppingWriteObserver observer(0);
    const Part21WriteResult short_ = writePart21(graph, {{1, 2}}, &observer);
    ASSERT_EQ(short_.diagnostics.size(), 1u);
    EXPECT_EQ(short_.diagnostics[0].message, "Caller-supplied ordering must cover every DATA section");
    EXPECT_TRUE(observer.calls.empty());
}

TEST(Part21WriterTest, ReportsItemsAndDiscardsTheTextWhenCancelled) {
    Part21GraphBuilder builder;
    addStandardHeader(builder);
    (void)builder.addRecord(record("A"));
    const Part21Graph graph = finished(builder);

    StoppingWriteObserver patient(0);
    ASSERT_TRUE(writePart21(graph, {}, &patient).text.has_value());
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {{0, 4}, {0, 4}, {1, 4},
                                                                           {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(patient.calls, expected);
    for (const std::size_t refuseAt : {std::size_t{1}, expected.size()}) {
        StoppingWriteObserver observer(refuseAt);
        const Part21WriteResult result = writePart21(graph, {}, &observer);
        EXPECT_FALSE(result.text.has_value());
        ASSERT_EQ(result.diagnostics.size(), 1u);
        EXPECT_EQ(result.diagnostics[0].code, C::cancelled);
        EXPECT_EQ(result.diagnostics[0].message, "Part 21 serialization was cancelled");
    }
}

TEST(Part21WriterTest, RefusesValuesItCannotEncodeAtTheirPlace) {
    struct Case {
        const char* name;
        int place;  // 0 header, 1 DATA parameters, 2 entity
        const char* message;
    };
    const Case cases[] = {{"header", 0, "Cannot encode header value"},
                          {"DATA parameters", 1, "Cannot encode DATA parameters"},
                          {"entity", 2, "Cannot encode entity value"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Part21Value bad = Part21Value::aggregate({Part21Value::string("\xFF", none)}, none);
        Part21Graph graph;
        graph.header = {record("FILE_DESCRIPTION"), record("FILE_NAME"), record("FILE_SCHEMA")};
        graph.dataSections.push_back({{}, {{1, {record("A")}, none}}, none});
        if (c.place == 0) graph.header[1].parameters.push_back(bad);
        if (c.place == 1) graph.dataSections[0].parameters.push_back(bad);
        if (c.place == 2) graph.dataSections[0].instances[0].records[0].parameters.push_back(bad);
        ASSERT_TRUE(graph.indexInstances(part21ExchangeLimits).empty());
        const Part21WriteResult result = writePart21(graph, {});
        EXPECT_FALSE(result.text.has_value());
        ASSERT_EQ(result.diagnostics.size(), 1u);
        EXPECT_EQ(result.diagnostics[0].code, C::invalidFileStructure);
        EXPECT_EQ(result.diagnostics[0].message, c.message);
    }
}

// A graph whose text the reader would refuse is refused by the writer too,
// in the reader's words, instead of being exported "successfully".
TEST(Part21WriterTest, RefusesGraphsTheReaderWouldRefuse) {
    Part21GraphBuilder beyondMagnitude;
    addStandardHeader(beyondMagnitude);
    (void)beyondMagnitude.addRecord(record("A", {Part21Value::aggregate({Part21Value::real(1e101, none)}, none)}));
    const Part21WriteResult real = writePart21(finished(beyondMagnitude), {});
    EXPECT_FALSE(real.text.has_value());
    ASSERT_EQ(real.diagnostics.size(), 1u);
    EXPECT_EQ(real.diagnostics[0].code, C::numericLimitExceeded);
    EXPECT_EQ(real.diagnostics[0].message, "Part 21 real exceeds configured absolute magnitude limit");

    Part21GraphBuilder atMagnitude;
    addStandardHeader(atMagnitude);
    (void)atMagnitude.addRecord(record("A", {Part21Value::real(-1e100, none)}));
    EXPECT_TRUE(writePart21(finished(atMagnitude), {}).text.has_value());

    // 65 strings of 1 MiB make a text just past 64 MiB.
    Part21GraphBuilder oversized;
    addStandardHeader(oversized);
    const std::string mebibyte(1 << 20, 'x');
    for (int i = 0; i < 65; ++i) (void)oversized.addRecord(record("S", {Part21Value::string(mebibyte, none)}));
    const Part21WriteResult size = writePart21(finished(oversized), {});
    EXPECT_FALSE(size.text.has_value());
    ASSERT_EQ(size.diagnostics.size(), 1u);
    EXPECT_EQ(size.diagnostics[0].code, C::inputLimitExceeded);
    EXPECT_EQ(size.diagnostics[0].message, "Part 21 input exceeds configured byte limit");
}

}  // namespace
}  // namespace morvi::step
