#include "step/part21/part21_writer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "step/part21/part21_limits.h"
#include "step/part21/part21_observers.h"
#include "step/part21/step_diagnostic.h"
#include "step/part21/utf8_sequence.h"

namespace morvi::step {
namespace {

template <class Integer>
void appendDecimal(Integer value, std::string& out) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

// Writes values and remembers whether a real lay beyond the magnitude that
// the reader accepts, so the writer can refuse in the reader's words.
struct Part21ValueWriter {
    std::string& out;
    double maxRealMagnitude;
    bool realBeyondLimit = false;

    bool writeList(const std::vector<Part21Value>& values) {
        out.push_back('(');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0) out.push_back(',');
            if (!write(values[i])) return false;
        }
        out.push_back(')');
        return true;
    }

    bool write(const Part21Value& value) {
        switch (value.kind()) {
            case Part21ValueKind::unset:
                out.push_back('$');
                return true;
            case Part21ValueKind::derived:
                out.push_back('*');
                return true;
            case Part21ValueKind::integer:
                appendDecimal(value.asInteger(), out);
                return true;
            case Part21ValueKind::real:
                if (std::fabs(value.asReal()) > maxRealMagnitude) {
                    realBeyondLimit = true;
                    return false;
                }
                return formatPart21Real(value.asReal(), out);
            case Part21ValueKind::string:
                return writePart21String(value.text(), out);
            case Part21ValueKind::enumeration:
                out.push_back('.');
                out.append(value.text());
                out.push_back('.');
                return true;
            case Part21ValueKind::binary:
                out.push_back('"');
                out.append(value.text());
                out.push_back('"');
                return true;
            case Part21ValueKind::reference:
                out.push_back('#');
                appendDecimal(value.asReference(), out);
                return true;
            case Part21ValueKind::typed:
                out.append(value.asTyped().name);
                out.push_back('(');
                if (!write(value.asTyped().value)) return false;
                out.push_back(')');
                return true;
            case Part21ValueKind::aggregate:
                return writeList(value.asAggregate().elements);
        }
        return false;
    }
};

void appendHexGroup(std::uint32_t codePoint, int digits, std::string& out) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out.append(digits == 4 ? "\\X2\\" : "\\X4\\");
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(hex[(codePoint >> shift) & 0xF]);
    out.append("\\X0\\");
}

StepDiagnostic writerDiagnostic(StepDiagnosticCode code, const char* message) {
    return StepDiagnostic{code,        1, message, noPart21Position, static_cast<std::uint32_t>(Part21Section::none),
                          std::nullopt};
}

}  // namespace

bool formatPart21Real(double value, std::string& out) {
    if (!std::isfinite(value)) return false;
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    bool hasPointOrExponent = false;
    for (char* p = text; p != written.ptr; ++p) {
        if (*p == 'e') *p = 'E';
        if (*p == '.' || *p == 'E') hasPointOrExponent = true;
    }
    out.append(text, written.ptr);
    if (!hasPointOrExponent) out.append(".0");
    return true;
}

bool writePart21String(std::string_view text, std::string& out) {
    out.push_back('\'');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Printable ASCII other than the apostrophe and backslash goes out as a run.
        std::size_t run = i;
        while (run < size && bytes[run] >= 0x20 && bytes[run] <= 0x7E && bytes[run] != '\'' && bytes[run] != '\\')
            ++run;
        if (run != i) {
            out.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        std::uint32_t codePoint = bytes[i];
        std::size_t length = 1;
        if (codePoint >= 0x80) {
            length = decodeUtf8Sequence(bytes + i, size - i, codePoint);
            if (length == 0) return false;
        }
        i += length;
        if (codePoint == '\'') {
            out.append("''");
        } else if (codePoint >= 0x20 && codePoint <= 0x7E && codePoint != '\\') {
            out.push_back(static_cast<char>(codePoint));
        } else {
            appendHexGroup(codePoint, codePoint <= 0xFFFF ? 4 : 8, out);
        }
    }
    out.push_back('\'');
    return true;
}

bool writePart21ParameterList(const std::vector<Part21Value>& values, std::string& out) {
    Part21ValueWriter writer{out, std::numeric_limits<double>::infinity()};
    return writer.writeList(values);
}

bool writePart21Value(const Part21Value& value, std::string& out) {
    Part21ValueWriter writer{out, std::numeric_limits<double>::infinity()};
    return writer.write(value);
}

Part21WriteResult writePart21(const Part21Graph& graph, const std::vector<std::vector<std::uint64_t>>& ordering,
                              Part21WriteObserver* observer) {
    const auto refuse = [](StepDiagnosticCode code, const char* message) {
        return Part21WriteResult{std::nullopt, {writerDiagnostic(code, message)}};
    };
    if (!ordering.empty() && ordering.size() != graph.dataSections.size())
        return refuse(StepDiagnosticCode::invalidFileStructure,
                      "Caller-supplied ordering must cover every DATA section");

    const Part21Limits& limits = part21ExchangeLimits;
    std::uint64_t total = graph.header.size();
    for (const Part21DataSection& section : graph.dataSections) total += section.instances.size();
    std::uint64_t written = 0;
    const auto proceed = [&]() { return observer == nullptr || observer->progress(written, total); };
    const auto cancelled = [&]() {
        return refuse(StepDiagnosticCode::cancelled, "Part 21 serialization was cancelled");
    };
    std::string out;
    Part21ValueWriter writer{out, limits.maxRealMagnitude};
    // A value that failed: out of the reader's range, or not writable at all.
    const auto unwritable = [&](const char* message) {
        if (writer.realBeyondLimit)
            return refuse(StepDiagnosticCode::numericLimitExceeded,
                          "Part 21 real exceeds configured absolute magnitude limit");
        return refuse(StepDiagnosticCode::invalidFileStructure, message);
    };
    const auto tooLong = [&]() { return out.size() > limits.maxInputBytes; };
    const auto refuseLength = [&]() {
        return refuse(StepDiagnosticCode::inputLimitExceeded, "Part 21 input exceeds configured byte limit");
    };

    if (!proceed()) return cancelled();
    out.append("ISO-10303-21;\nHEADER;\n");
    for (const Part21EntityRecord& record : graph.header) {
        if (!proceed()) return cancelled();
        out.append(record.name);
        if (!writer.writeList(record.parameters)) return unwritable("Cannot encode header value");
        out.append(";\n");
        ++written;
        if (tooLong()) return refuseLength();
    }
    out.append("ENDSEC;\n");

    for (std::size_t s = 0; s < graph.dataSections.size(); ++s) {
        const Part21DataSection& section = graph.dataSections[s];
        out.append("DATA");
        if (!section.parameters.empty() && !writer.writeList(section.parameters))
            return unwritable("Cannot encode DATA parameters");
        out.append(";\n");

        std::vector<const Part21Instance*> order;
        order.reserve(section.instances.size());
        if (ordering.empty()) {
            for (const Part21Instance& instance : section.instances) order.push_back(&instance);
        } else {
            const std::vector<std::uint64_t>& ids = ordering[s];
            if (ids.size() != section.instances.size())
                return refuse(StepDiagnosticCode::invalidFileStructure,
                              "Caller-supplied entity ordering is not an exact permutation");
            std::vector<bool> seen(section.instances.size(), false);
            for (const std::uint64_t id : ids) {
                const Part21Instance* instance = graph.find(id);
                const Part21Instance* first = section.instances.data();
                if (instance == nullptr || instance < first || instance >= first + section.instances.size() ||
                    seen[static_cast<std::size_t>(instance - first)])
                    return refuse(StepDiagnosticCode::invalidFileStructure,
                                  "Caller-supplied entity ordering is not an exact permutation");
                seen[static_cast<std::size_t>(instance - first)] = true;
                order.push_back(instance);
            }
        }

        for (const Part21Instance* instance : order) {
            if (!proceed()) return cancelled();
            out.push_back('#');
            appendDecimal(instance->id, out);
            out.push_back('=');
            const bool complex = instance->records.size() > 1;
            if (complex) out.push_back('(');
            for (const Part21EntityRecord& record : instance->records) {
                out.append(record.name);
                if (!writer.writeList(record.parameters)) return unwritable("Cannot encode entity value");
            }
            if (complex) out.push_back(')');
            out.append(";\n");
            ++written;
            if (tooLong()) return refuseLength();
        }
        out.append("ENDSEC;\n");
    }
    out.append("END-ISO-10303-21;\n");
    if (tooLong()) return refuseLength();
    if (!proceed()) return cancelled();
    return Part21WriteResult{std::move(out), {}};
}

}  // namespace morvi::step
