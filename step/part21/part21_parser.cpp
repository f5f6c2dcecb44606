#include "step/part21/part21_parser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "step/part21/part21_lexer.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_observers.h"
#include "step/part21/step_diagnostic.h"

namespace morvi::step {
namespace {

// One token of lookahead, no backtracking; every operation returns false
// once the one diagnostic is recorded, and the caller unwinds.
class Part21Parser {
public:
    Part21Parser(const char* data, std::size_t size, const Part21Limits& limits, Part21ParseObserver* observer)
        : lexer_(data, size, limits), limits_(limits), input_(data), inputLength_(size), observer_(observer) {}

    Part21ParseResult run() {
        if (!parseExchangeStructure()) return failure();
        std::vector<StepDiagnostic> indexing = graph_.indexInstances(limits_);
        if (!indexing.empty()) return Part21ParseResult{std::nullopt, std::move(indexing)};
        return Part21ParseResult{std::move(graph_), {}};
    }

private:
    Part21ParseResult failure() { return Part21ParseResult{std::nullopt, {std::move(*diagnostic_)}}; }

    bool addDiagnostic(StepDiagnosticCode code, std::string message, const Part21Range& range) {
        if (diagnostic_) return false;
        diagnostic_ = StepDiagnostic{code,
                                     1,
                                     std::move(message),
                                     range == noPart21Position ? token_.range : range,
                                     static_cast<std::uint32_t>(section_),
                                     instance_};
        return false;
    }

    bool reportProgress() {
        if (observer_ == nullptr || observer_->progress(token_.range.end.offset, inputLength_)) return true;
        return addDiagnostic(StepDiagnosticCode::cancelled, "Part 21 parsing was cancelled", token_.range);
    }

    bool advance() {
        if (!reportProgress()) return false;
        StepDiagnostic lexerDiagnostic;
        if (!lexer_.next(token_, lexerDiagnostic))
            return addDiagnostic(lexerDiagnostic.code, std::move(lexerDiagnostic.message), lexerDiagnostic.range);
        return reportProgress();
    }

    [[nodiscard]] bool at(Part21TokenKind kind) const { return token_.kind == kind; }
    [[nodiscard]] bool atKeyword(const char* keyword) const {
        return token_.kind == Part21TokenKind::keyword && token_.text == keyword;
    }
    [[nodiscard]] StepDiagnosticCode expectationCode(StepDiagnosticCode otherwise) const {
        return at(Part21TokenKind::endOfInput) ? StepDiagnosticCode::truncatedInput : otherwise;
    }

    bool expectToken(Part21TokenKind kind, const char* description) {
        if (at(kind)) return advance();
        return addDiagnostic(expectationCode(StepDiagnosticCode::unexpectedToken),
                             std::string("Expected ") + description, token_.range);
    }

    bool expectKeyword(const char* keyword) {
        if (atKeyword(keyword)) return advance();
        return addDiagnostic(expectationCode(StepDiagnosticCode::invalidFileStructure),
                             std::string("Expected ") + keyword, token_.range);
    }

    bool parseExchangeStructure() {
        if (!advance()) return false;
        if (!expectKeyword("ISO-10303-21") || !expectToken(Part21TokenKind::semicolon, "';' after ISO-10303-21"))
            return false;
        if (!parseHeaderSection()) return false;
        if (!atKeyword("DATA"))
            return addDiagnostic(StepDiagnosticCode::invalidFileStructure,
                                 "Part 21 file requires at least one DATA section", token_.range);
        while (atKeyword("DATA"))
            if (!parseDataSection()) return false;
        section_ = Part21Section::none;
        if (!expectKeyword("END-ISO-10303-21") ||
            !expectToken(Part21TokenKind::semicolon, "';' after END-ISO-10303-21"))
            return false;
        if (!at(Part21TokenKind::endOfInput))
            return addDiagnostic(StepDiagnosticCode::invalidFileStructure,
                                 "Unexpected content after Part 21 file terminator", token_.range);
        return true;
    }

    bool parseHeaderSection() {
        section_ = Part21Section::header;
        if (!expectKeyword("HEADER") || !expectToken(Part21TokenKind::semicolon, "';' after HEADER")) return false;
        while (true) {
            if (atKeyword("ENDSEC")) {
                const auto& header = graph_.header;
                if (header.size() < 3 || header[0].name != "FILE_DESCRIPTION" || header[1].name != "FILE_NAME" ||
                    header[2].name != "FILE_SCHEMA")
                    return addDiagnostic(StepDiagnosticCode::invalidFileStructure,
                                         "HEADER must begin with FILE_DESCRIPTION, FILE_NAME, and FILE_SCHEMA",
                                         token_.range);
                return expectKeyword("ENDSEC") && expectToken(Part21TokenKind::semicolon, "';' after ENDSEC");
            }
            if (at(Part21TokenKind::endOfInput))
                return addDiagnostic(StepDiagnosticCode::truncatedInput, "Truncated HEADER section", token_.range);
            Part21EntityRecord record;
            if (!parseRecord(record) || !expectToken(Part21TokenKind::semicolon, "';' after header record"))
                return false;
            graph_.header.push_back(std::move(record));
        }
    }

    bool parseDataSection() {
        section_ = Part21Section::data;
        Part21DataSection section;
        section.range.begin = token_.range.begin;
        if (!expectKeyword("DATA")) return false;
        if (at(Part21TokenKind::leftParenthesis) && !parseParameterList(section.parameters, 0, false)) return false;
        if (!expectToken(Part21TokenKind::semicolon, "';' after DATA")) return false;
        reserveInstances(section);
        while (!atKeyword("ENDSEC"))
            if (!parseEntityInstance(section)) return false;
        // A first section that reserved for its successors gives the room back.
        if (section.instances.capacity() > 2 * section.instances.size() + 16) section.instances.shrink_to_fit();
        section.range.end = token_.range.end;
        if (!expectKeyword("ENDSEC") || !expectToken(Part21TokenKind::semicolon, "';' after ENDSEC")) return false;
        graph_.dataSections.push_back(std::move(section));
        return true;
    }

    // Every instance ends in a semicolon, so the semicolons after the first
    // DATA keyword bound its instances: one allocation instead of a growing
    // vector's copies and slack. Only the first section counts them, so a
    // file of many sections is still read in one pass.
    void reserveInstances(Part21DataSection& section) {
        if (!graph_.dataSections.empty() || inputLength_ > limits_.maxInputBytes) return;
        const std::uint64_t from = token_.range.begin.offset;
        const auto semicolons = static_cast<std::uint64_t>(std::count(input_ + from, input_ + inputLength_, ';'));
        section.instances.reserve(static_cast<std::size_t>(std::min(semicolons, limits_.maxEntityInstances)));
    }

    bool parseEntityInstance(Part21DataSection& section) {
        if (!at(Part21TokenKind::instanceId))
            return addDiagnostic(expectationCode(StepDiagnosticCode::unexpectedToken),
                                 "Expected a STEP entity instance", token_.range);
        Part21Instance instance;
        instance.id = token_.instanceId;
        instance.range.begin = token_.range.begin;
        instance_ = instance.id;
        if (++entities_ > limits_.maxEntityInstances)
            return addDiagnostic(StepDiagnosticCode::entityLimitExceeded,
                                 "Part 21 entity count exceeds configured limit", token_.range);
        if (!advance() || !expectToken(Part21TokenKind::equals, "'=' after instance ID")) return false;
        if (at(Part21TokenKind::leftParenthesis)) {
            if (!advance()) return false;
            while (true) {
                if (at(Part21TokenKind::rightParenthesis)) {
                    if (instance.records.size() < 2)
                        return addDiagnostic(StepDiagnosticCode::invalidFileStructure,
                                             "Complex instance must contain at least two entity records", token_.range);
                    if (!advance()) return false;
                    break;
                }
                if (at(Part21TokenKind::endOfInput) && !instance.records.empty())
                    return addDiagnostic(StepDiagnosticCode::truncatedInput, "Truncated complex entity instance",
                                         token_.range);
                instance.records.emplace_back();
                if (!parseRecord(instance.records.back())) return false;
            }
        } else {
            instance.records.emplace_back();
            if (!parseRecord(instance.records.back())) return false;
        }
        instance.range.end = token_.range.end;
        if (!expectToken(Part21TokenKind::semicolon, "';' after entity instance")) return false;
        section.instances.push_back(std::move(instance));
        instance_.reset();
        return true;
    }

    bool parseRecord(Part21EntityRecord& record) {
        if (!at(Part21TokenKind::keyword))
            return addDiagnostic(expectationCode(StepDiagnosticCode::unexpectedToken), "Expected an entity record name",
                                 token_.range);
        record.name = std::move(token_.text);
        record.range.begin = token_.range.begin;
        if (!advance() || !parseParameterList(record.parameters, 0, false)) return false;
        record.range.end = token_.range.begin;
        return true;
    }

    // The values gather on one scratch stack and move into a list of exactly
    // their number, so that no list keeps the slack of its growth.
    bool parseParameterList(std::vector<Part21Value>& target, std::uint64_t depth, bool countElements) {
        if (!expectToken(Part21TokenKind::leftParenthesis, "'('")) return false;
        if (at(Part21TokenKind::rightParenthesis)) return advance();
        const std::size_t first = scratch_.size();
        while (true) {
            if (!parseValue(depth, scratch_)) return false;
            if (countElements && ++aggregateElements_ > limits_.maxAggregateElements)
                return addDiagnostic(StepDiagnosticCode::aggregateLimitExceeded,
                                     "Part 21 aggregate element count exceeds configured limit",
                                     scratch_.back().range());
            if (at(Part21TokenKind::rightParenthesis)) break;
            if (!expectToken(Part21TokenKind::comma, "',' or ')'")) return false;
        }
        target.reserve(target.size() + (scratch_.size() - first));
        for (std::size_t i = first; i < scratch_.size(); ++i) target.push_back(std::move(scratch_[i]));
        scratch_.erase(scratch_.begin() + static_cast<std::ptrdiff_t>(first), scratch_.end());
        return advance();
    }

    bool countValue(const Part21Range& range) {
        if (++values_ <= limits_.maxValues) return true;
        return addDiagnostic(StepDiagnosticCode::valueLimitExceeded, "Part 21 value count exceeds configured limit",
                             range);
    }

    bool refuseNesting() {
        return addDiagnostic(StepDiagnosticCode::nestingLimitExceeded, "Part 21 nesting exceeds configured limit",
                             token_.range);
    }

    // Appends the value to `target`; record parameters are at depth 0, so at
    // most maxNestingDepth lists and typed parameters nest in one another.
    bool parseValue(std::uint64_t depth, std::vector<Part21Value>& target) {
        const Part21Range range = token_.range;
        switch (token_.kind) {
            case Part21TokenKind::endOfInput:
                return addDiagnostic(StepDiagnosticCode::truncatedInput, "Truncated Part 21 value", range);
            case Part21TokenKind::keyword: {
                if (depth >= limits_.maxNestingDepth) return refuseNesting();
                std::string name = std::move(token_.text);
                if (!advance() || !expectToken(Part21TokenKind::leftParenthesis, "'(' after typed parameter"))
                    return false;
                if (!parseValue(depth + 1, scratch_)) return false;
                if (!at(Part21TokenKind::rightParenthesis))
                    return expectToken(Part21TokenKind::rightParenthesis, "')' after typed parameter");
                const Part21Range typedRange{range.begin, token_.range.end};
                Part21Value inner = std::move(scratch_.back());
                scratch_.pop_back();
                target.push_back(Part21Value::typed(std::move(name), std::move(inner), typedRange));
                return countValue(typedRange) && advance();
            }
            case Part21TokenKind::leftParenthesis: {
                if (depth >= limits_.maxNestingDepth) return refuseNesting();
                std::vector<Part21Value> elements;
                if (!parseParameterList(elements, depth + 1, true)) return false;
                const Part21Range aggregateRange{range.begin, token_.range.begin};
                target.push_back(Part21Value::aggregate(std::move(elements), aggregateRange));
                return countValue(aggregateRange);
            }
            case Part21TokenKind::instanceId:
                if (++references_ > limits_.maxReferences)
                    return addDiagnostic(StepDiagnosticCode::referenceLimitExceeded,
                                         "Part 21 reference count exceeds configured limit", range);
                target.push_back(Part21Value::reference(token_.instanceId, range));
                break;
            case Part21TokenKind::integer:
                target.push_back(Part21Value::integer(token_.integer, range));
                break;
            case Part21TokenKind::real:
                target.push_back(Part21Value::real(token_.real, range));
                break;
            case Part21TokenKind::string:
                target.push_back(Part21Value::string(std::move(token_.text), range));
                break;
            case Part21TokenKind::enumeration:
                target.push_back(Part21Value::enumeration(std::move(token_.text), range));
                break;
            case Part21TokenKind::binary:
                target.push_back(Part21Value::binary(std::move(token_.text), range));
                break;
            case Part21TokenKind::dollar:
                target.push_back(Part21Value::unset(range));
                break;
            case Part21TokenKind::asterisk:
                target.push_back(Part21Value::derived(range));
                break;
            default:
                return addDiagnostic(StepDiagnosticCode::unexpectedToken, "Expected a Part 21 parameter value", range);
        }
        return countValue(range) && advance();
    }

    Part21Lexer lexer_;
    Part21Limits limits_;
    Part21Token token_;
    Part21Graph graph_;
    std::vector<Part21Value> scratch_;
    std::optional<StepDiagnostic> diagnostic_;
    Part21Section section_ = Part21Section::none;
    std::optional<std::uint64_t> instance_;
    std::uint64_t entities_ = 0;
    std::uint64_t aggregateElements_ = 0;
    std::uint64_t references_ = 0;
    std::uint64_t values_ = 0;
    const char* input_;
    std::uint64_t inputLength_;
    Part21ParseObserver* observer_;
};

}  // namespace

Part21ParseResult parsePart21(const char* data, std::size_t size, const Part21Limits& limits,
                              Part21ParseObserver* observer) {
    Part21Parser parser(data, size, limits, observer);
    return parser.run();
}

}  // namespace morvi::step
