// Reading whole exchange structures: the accepted structure, its refusals
// with code, message, position, section and instance, the counting limits at
// N and N + 1, the instance index, and cancellation by the observer.

#include "step/part21/part21_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "step/part21/part21_observers.h"
#include "step/part21/step_diagnostic.h"
#include "tests/step/support/part21_text.h"
#include "tests/step/support/scripted_observer.h"

namespace morvi::step {
namespace {

using test::minimalPart21File;
using test::parseText;
using C = StepDiagnosticCode;

const std::string kHeader =
    "ISO-10303-21;HEADER;FILE_DESCRIPTION(('d'),'2;1');FILE_NAME('n','t',(''),(''),'','','');"
    "FILE_SCHEMA(('S'));ENDSEC;";

TEST(Part21ParserTest, ReadsTheSmallestFileAndLowerCaseKeywords) {
    for (const std::string& text :
         {kHeader + "DATA;ENDSEC;END-ISO-10303-21;",
          std::string("iso-10303-21;header;file_description((''),'');file_name('','',(''),(''),'','','');"
                      "file_schema((''));endsec;data;endsec;end-iso-10303-21; /* trailing */\n")}) {
        SCOPED_TRACE(text);
        const Part21ParseResult result = parseText(text);
        ASSERT_TRUE(result.graph.has_value());
        EXPECT_TRUE(result.diagnostics.empty());
        ASSERT_EQ(result.graph->header.size(), 3u);
        EXPECT_EQ(result.graph->header[2].name, "FILE_SCHEMA");
        ASSERT_EQ(result.graph->dataSections.size(), 1u);
        EXPECT_TRUE(result.graph->dataSections[0].instances.empty());
        EXPECT_TRUE(result.graph->instanceIndex.empty());
    }
}

TEST(Part21ParserTest, BuildsInstancesRecordsValuesAndRanges) {
    const std::string data =
        "#5=(A(1)B(#2,'s'));\n"
        "#2=POINT('p',(1.5,-2,$,*),.T.,\"0F\",LENGTH_MEASURE(2.),());\n";
    const std::string text = kHeader + "DATA(1,'x');" + data + "ENDSEC;DATA;#9=C(#5);ENDSEC;END-ISO-10303-21;";
    const Part21ParseResult result = parseText(text);
    ASSERT_TRUE(result.graph.has_value()) << result.diagnostics.front().message;
    const Part21Graph& graph = *result.graph;
    ASSERT_EQ(graph.dataSections.size(), 2u);
    EXPECT_EQ(graph.dataSections[0].parameters.size(), 2u);

    const Part21Instance* complex = graph.find(5);
    ASSERT_NE(complex, nullptr);
    ASSERT_EQ(complex->records.size(), 2u);
    EXPECT_EQ(complex->records[0].name, "A");
    EXPECT_EQ(complex->records[1].name, "B");
    const std::size_t complexStart = text.find("#5");
    EXPECT_EQ(complex->range.begin.offset, complexStart);
    EXPECT_EQ(complex->range.end.offset, text.find(";\n#2") + 1);

    const Part21Instance* point = graph.find(2);
    ASSERT_NE(point, nullptr);
    const std::vector<Part21Value>& p = point->records[0].parameters;
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].text(), "p");
    const auto& list = p[1].asAggregate().elements;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].asReal(), 1.5);
    EXPECT_EQ(list[1].asInteger(), -2);
    EXPECT_EQ(list[2].kind(), Part21ValueKind::unset);
    EXPECT_EQ(list[3].kind(), Part21ValueKind::derived);
    EXPECT_EQ(p[2].kind(), Part21ValueKind::enumeration);
    EXPECT_EQ(p[3].kind(), Part21ValueKind::binary);
    EXPECT_EQ(p[4].asTyped().name, "LENGTH_MEASURE");
    EXPECT_EQ(p[4].asTyped().value.asReal(), 2.0);
    EXPECT_TRUE(p[5].asAggregate().elements.empty());
    // An aggregate's range runs to the token after its parenthesis; a typed
    // parameter's to the end of its own.
    const std::size_t listStart = text.find("(1.5");
    EXPECT_EQ(p[1].range().begin.offset, listStart);
    EXPECT_EQ(p[1].range().end.offset, text.find(",.T."));
    EXPECT_EQ(p[4].range().end.offset, text.find(",()"));
    EXPECT_EQ(graph.find(9)->records[0].parameters[0].asReference(), 5u);
}

TEST(Part21ParserTest, RefusesMalformedStructureWithOneExactDiagnostic) {
    struct Case {
        std::string text;
        C code;
        std::string message;
        std::string at;  // the offending text, whose first byte begins the range
        std::uint32_t section;
        std::optional<std::uint64_t> instance;
    };
    const std::string end = "ENDSEC;END-ISO-10303-21;";
    const Case cases[] = {
        {"HEADER;", C::invalidFileStructure, "Expected ISO-10303-21", "HEADER", 0, std::nullopt},
        {"ISO-10303-21 HEADER;", C::unexpectedToken, "Expected ';' after ISO-10303-21", "HEADER", 0, std::nullopt},
        {"ISO-10303-21;HEADER;FILE_NAME();FILE_DESCRIPTION();FILE_SCHEMA();ENDSEC;", C::invalidFileStructure,
         "HEADER must begin with FILE_DESCRIPTION, FILE_NAME, and FILE_SCHEMA", "ENDSEC", 1, std::nullopt},
        {"ISO-10303-21;HEADER;FILE_DESCRIPTION();FILE_NAME();ENDSEC;", C::invalidFileStructure,
         "HEADER must begin with FILE_DESCRIPTION, FILE_NAME, and FILE_SCHEMA", "ENDSEC", 1, std::nullopt},
        {"ISO-10303-21;HEADER;FILE_DESCRIPTION();", C::truncatedInput, "Truncated HEADER section", "", 1, std::nullopt},
        {kHeader + "END-ISO-10303-21;", C::invalidFileStructure, "Part 21 file requires at least one DATA section",
         "END-ISO", 1, std::nullopt},
        {kHeader + "DATA;ENDSEC;", C::truncatedInput, "Expected END-ISO-10303-21", "", 0, std::nullopt},
        {kHeader + "DATA;" + end + "#1=A();", C::invalidFileStructure,
         "Unexpected content after Part 21 file terminator", "#1=A", 0, std::nullopt},
        {kHeader + "DATA;#1=(A());" + end, C::invalidFileStructure,
         "Complex instance must contain at least two entity records", ");", 2, 1},
        {kHeader + "DATA;#1=(A()B()", C::truncatedInput, "Truncated complex entity instance", "", 2, 1},
        {kHeader + "DATA;#1=A;" + end, C::unexpectedToken, "Expected '('", ";ENDSEC", 2, 1},
        {kHeader + "DATA;#1=A(T(1,2));" + end, C::unexpectedToken, "Expected ')' after typed parameter", ",2", 2, 1},
        {kHeader + "DATA;#1=A(B,C);" + end, C::unexpectedToken, "Expected '(' after typed parameter", ",C", 2, 1},
        {kHeader + "DATA;#1=A(1 2);" + end, C::unexpectedToken, "Expected ',' or ')'", "2);", 2, 1},
        {kHeader + "DATA;#1=A(=);" + end, C::unexpectedToken, "Expected a Part 21 parameter value", "=);", 2, 1},
        {kHeader + "DATA;#1=A(", C::truncatedInput, "Truncated Part 21 value", "", 2, 1},
        {kHeader + "DATA;#1 A();" + end, C::unexpectedToken, "Expected '=' after instance ID", "A();", 2, 1},
        {kHeader + "DATA;#1=A()" + end, C::unexpectedToken, "Expected ';' after entity instance", "ENDSEC", 2, 1},
        {kHeader + "DATA;#1=(A()1);" + end, C::unexpectedToken, "Expected an entity record name", "1);", 2, 1},
        {kHeader + "DATA;FOO;" + end, C::unexpectedToken, "Expected a STEP entity instance", "FOO", 2, std::nullopt},
        {kHeader + "DATA;#1=A('x\\S\\');" + end, C::invalidEncoding, "Unsupported or malformed Part 21 string escape",
         "'x", 2, 1},
        {kHeader + "DATA;#1=A(#2);#3=B();#1=C();" + end, C::duplicateInstanceId,
         "Duplicate STEP instance identifier #1", "#1=", 2, 1},
        {kHeader + "DATA;#4=A();#4=B();#2=A();#2=B();" + end, C::duplicateInstanceId,
         "Duplicate STEP instance identifier #2", "#2=", 2, 2},
        {kHeader + "DATA;#1=A((1,#7));" + end, C::unresolvedReference, "Unresolved STEP reference #7", "#7", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Part21ParseResult result = parseText(c.text);
        EXPECT_FALSE(result.graph.has_value());
        ASSERT_EQ(result.diagnostics.size(), 1u);
        const StepDiagnostic& d = result.diagnostics[0];
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.severity, 1u);
        EXPECT_EQ(d.section, c.section);
        EXPECT_EQ(d.instance, c.instance);
        const std::size_t from = c.text.rfind(kHeader, 0) == 0 ? kHeader.size() : 0;
        const std::size_t expected = c.at.empty() ? c.text.size() : c.text.find(c.at, from);
        EXPECT_EQ(d.range.begin.offset, expected);
        EXPECT_EQ(d.range.begin.line, 1u);
        EXPECT_EQ(d.range.begin.column, expected + 1);
    }
}

TEST(Part21ParserTest, AcceptsReferencesTheIndexDoesNotResolve) {
    // Header and DATA-section parameters are not resolved; self, forward and
    // cyclic references are accepted.
    const std::string text =
        "ISO-10303-21;HEADER;FILE_DESCRIPTION((#99),'');FILE_NAME();FILE_SCHEMA(());ENDSEC;"
        "DATA(#77);#1=A(#1,#3);#3=B(#1);ENDSEC;END-ISO-10303-21;";
    EXPECT_TRUE(parseText(text).graph.has_value());
}

// Every counting limit: the file is read at N and refused at N + 1 with its
// code, message and the range of the item that passed it.
TEST(Part21ParserTest, EnforcesTheCountingLimitsAtTheirEdges) {
    const std::string text = minimalPart21File("#1=A((1,(2,#2)),T(3));\n#2=B(#1,((4)));\n");
    // Instances 2; references 2; aggregate elements: the header lists' 4, then (1,(2,#2)) 2, (2,#2) 2, ((4)) 1
    // and (4) 1, the last counted when (4) closes; nesting 2, first reached at (2,#2).
    struct Case {
        const char* name;
        std::uint64_t Part21Limits::*field;
        std::uint64_t edge;
        C code;
        const char* message;
        const char* at;
    };
    const Case cases[] = {
        {"entities", &Part21Limits::maxEntityInstances, 2, C::entityLimitExceeded,
         "Part 21 entity count exceeds configured limit", "#2=B"},
        {"references", &Part21Limits::maxReferences, 2, C::referenceLimitExceeded,
         "Part 21 reference count exceeds configured limit", "#1,((4"},
        {"aggregate elements", &Part21Limits::maxAggregateElements, 10, C::aggregateLimitExceeded,
         "Part 21 aggregate element count exceeds configured limit", "(4)"},
        {"nesting", &Part21Limits::maxNestingDepth, 2, C::nestingLimitExceeded,
         "Part 21 nesting exceeds configured limit", "(2,#2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part21Limits limits = part21ExchangeLimits;
        limits.*c.field = c.edge;
        EXPECT_TRUE(parseText(text, limits).graph.has_value());
        limits.*c.field = c.edge - 1;
        const Part21ParseResult refused = parseText(text, limits);
        ASSERT_EQ(refused.diagnostics.size(), 1u);
        EXPECT_EQ(refused.diagnostics[0].code, c.code);
        EXPECT_EQ(refused.diagnostics[0].message, c.message);
        EXPECT_EQ(refused.diagnostics[0].range.begin.offset, text.find(c.at));
    }

    // Values at every level: the header's 14 and the DATA section's 11.
    Part21Limits limits = part21ExchangeLimits;
    limits.maxValues = 25;
    EXPECT_TRUE(parseText(text, limits).graph.has_value());
    limits.maxValues = 24;
    const Part21ParseResult refused = parseText(text, limits);
    ASSERT_EQ(refused.diagnostics.size(), 1u);
    EXPECT_EQ(refused.diagnostics[0].code, C::valueLimitExceeded);
    EXPECT_EQ(refused.diagnostics[0].message, "Part 21 value count exceeds configured limit");
    EXPECT_EQ(refused.diagnostics[0].range.begin.offset, text.find("((4))"));
}

TEST(Part21ParserTest, TypedParametersNestLikeLists) {
    Part21Limits limits = part21ExchangeLimits;
    limits.maxNestingDepth = 2;
    EXPECT_TRUE(parseText(minimalPart21File("#1=A(((1)));"), limits).graph.has_value());
    EXPECT_TRUE(parseText(minimalPart21File("#1=A(T(U(1)));"), limits).graph.has_value());
    for (const char* deep : {"#1=A((((1))));", "#1=A(T(U(V(1))));", "#1=A((T((1))));"}) {
        const Part21ParseResult result = parseText(minimalPart21File(deep), limits);
        ASSERT_EQ(result.diagnostics.size(), 1u) << deep;
        EXPECT_EQ(result.diagnostics[0].code, C::nestingLimitExceeded) << deep;
    }
}

// Hostile depth stays bounded by the nesting limit, not by the stack.
TEST(Part21ParserTest, RefusesDeepNestingUnderTheExchangeLimits) {
    const std::string deep = std::string(100000, '(') + std::string(100000, ')');
    const Part21ParseResult result = parseText(minimalPart21File("#1=A(" + deep + ");"));
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].code, C::nestingLimitExceeded);
}

using RecordingObserver = test::ScriptedObserver<Part21ParseObserver>;

TEST(Part21ParserTest, ReportsRisingProgressAndStopsWhenTheObserverRefuses) {
    const std::string text = minimalPart21File("#1=A(1);\n");
    RecordingObserver patient(0);
    ASSERT_TRUE(parsePart21(text.data(), text.size(), part21ExchangeLimits, &patient).graph.has_value());
    ASSERT_GE(patient.calls.size(), 2u);
    EXPECT_EQ(patient.calls.front().first, 0u);
    for (std::size_t i = 1; i < patient.calls.size(); ++i) {
        EXPECT_GE(patient.calls[i].first, patient.calls[i - 1].first);
        EXPECT_EQ(patient.calls[i].second, text.size());
    }
    EXPECT_EQ(patient.calls.back().first, text.size());  // the end of the end-of-input token

    for (const std::size_t refuseAt : {std::size_t{1}, std::size_t{7}}) {
        RecordingObserver impatient(refuseAt);
        const Part21ParseResult result = parsePart21(text.data(), text.size(), part21ExchangeLimits, &impatient);
        EXPECT_FALSE(result.graph.has_value());
        ASSERT_EQ(result.diagnostics.size(), 1u);
        EXPECT_EQ(result.diagnostics[0].code, C::cancelled);
        EXPECT_EQ(result.diagnostics[0].message, "Part 21 parsing was cancelled");
        EXPECT_EQ(impatient.calls.size(), refuseAt);
    }
}

TEST(Part21ParserTest, FindsOnlyIndexedIdentifiers) {
    const Part21Graph graph =
        test::parsedGraph(minimalPart21File("#30=A();#10=B();#20=C();#18446744073709551615=D();"));
    EXPECT_EQ(graph.instanceIndex.size(), 4u);
    for (const std::uint64_t absent : {std::uint64_t{1}, std::uint64_t{15}, std::uint64_t{31}})
        EXPECT_EQ(graph.find(absent), nullptr) << absent;
    EXPECT_EQ(graph.find(10)->records[0].name, "B");
    EXPECT_EQ(graph.find(20)->records[0].name, "C");
    EXPECT_EQ(graph.find(30)->records[0].name, "A");
    EXPECT_EQ(graph.find(std::numeric_limits<std::uint64_t>::max())->records[0].name, "D");
    EXPECT_EQ(Part21Graph{}.find(1), nullptr);
}

}  // namespace
}  // namespace morvi::step
