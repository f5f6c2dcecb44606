// Helpers of the STEP tests (see part21_text.h), no tests themselves: they
// assert only that a text meant to parse does.

#include "tests/step/support/part21_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "step/part21/part21_parser.h"

namespace morvi::step::test {
namespace {

std::string valueDifference(const Part21Value& a, const Part21Value& b, const std::string& where) {
    if (a.kind() != b.kind()) return where + ": kinds differ";
    switch (a.kind()) {
        case Part21ValueKind::integer:
            return a.asInteger() == b.asInteger() ? "" : where + ": integers differ";
        case Part21ValueKind::real:
            return std::bit_cast<std::uint64_t>(a.asReal()) == std::bit_cast<std::uint64_t>(b.asReal())
                       ? ""
                       : where + ": reals differ";
        case Part21ValueKind::string:
        case Part21ValueKind::enumeration:
        case Part21ValueKind::binary:
            return a.text() == b.text() ? "" : where + ": texts differ";
        case Part21ValueKind::reference:
            return a.asReference() == b.asReference() ? "" : where + ": references differ";
        case Part21ValueKind::typed:
            if (a.asTyped().name != b.asTyped().name) return where + ": type names differ";
            return valueDifference(a.asTyped().value, b.asTyped().value, where + "/typed");
        case Part21ValueKind::aggregate: {
            const auto& x = a.asAggregate().elements;
            const auto& y = b.asAggregate().elements;
            if (x.size() != y.size()) return where + ": aggregate sizes differ";
            for (std::size_t i = 0; i < x.size(); ++i)
                if (std::string d = valueDifference(x[i], y[i], where + "/" + std::to_string(i)); !d.empty()) return d;
            return "";
        }
        default:
            return "";
    }
}

std::string listDifference(const std::vector<Part21Value>& a, const std::vector<Part21Value>& b,
                           const std::string& where) {
    if (a.size() != b.size()) return where + ": parameter counts differ";
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::string d = valueDifference(a[i], b[i], where + "/" + std::to_string(i)); !d.empty()) return d;
    return "";
}

std::string recordDifference(const Part21EntityRecord& a, const Part21EntityRecord& b, const std::string& where) {
    if (a.name != b.name) return where + ": names differ (" + a.name + ", " + b.name + ")";
    return listDifference(a.parameters, b.parameters, where + " " + a.name);
}

}  // namespace

Part21EntityRecord record(std::string name, std::vector<Part21Value> parameters) {
    return Part21EntityRecord{std::move(name), std::move(parameters), none};
}

std::string minimalPart21File(std::string_view data) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('t','',(''),(''),'','','');\n"
           "FILE_SCHEMA(('AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 7 1 4 }'));\nENDSEC;\n"
           "DATA;\n" +
           std::string(data) + "ENDSEC;\nEND-ISO-10303-21;\n";
}

Part21ParseResult parseText(std::string_view text, const Part21Limits& limits) {
    return parsePart21(text.data(), text.size(), limits);
}

Part21Graph parsedGraph(std::string_view text) {
    Part21ParseResult result = parseText(text);
    if (!result.graph) {
        ADD_FAILURE() << "the text did not parse: " << result.diagnostics.front().message << " at byte "
                      << result.diagnostics.front().range.begin.offset;
        return Part21Graph{};
    }
    return std::move(*result.graph);
}

std::string graphContentDifference(const Part21Graph& a, const Part21Graph& b) {
    if (a.header.size() != b.header.size()) return "header record counts differ";
    for (std::size_t i = 0; i < a.header.size(); ++i)
        if (std::string d = recordDifference(a.header[i], b.header[i], "header " + std::to_string(i)); !d.empty())
            return d;
    if (a.dataSections.size() != b.dataSections.size()) return "DATA section counts differ";
    for (std::size_t s = 0; s < a.dataSections.size(); ++s) {
        const Part21DataSection& x = a.dataSections[s];
        const Part21DataSection& y = b.dataSections[s];
        if (std::string d = listDifference(x.parameters, y.parameters, "DATA parameters"); !d.empty()) return d;
        if (x.instances.size() != y.instances.size()) return "instance counts differ";
        for (std::size_t i = 0; i < x.instances.size(); ++i) {
            const Part21Instance& p = x.instances[i];
            const Part21Instance& q = y.instances[i];
            const std::string where = "#" + std::to_string(p.id);
            if (p.id != q.id) return where + ": identifiers differ";
            if (p.records.size() != q.records.size()) return where + ": record counts differ";
            for (std::size_t r = 0; r < p.records.size(); ++r)
                if (std::string d = recordDifference(p.records[r], q.records[r], where); !d.empty()) return d;
        }
    }
    return "";
}

}  // namespace morvi::step::test
