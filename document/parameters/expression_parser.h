#pragma once

// The evaluator's state for one evaluation. It reads the text once, left to
// right, by recursive descent, computing the value while it parses; there is
// no token list or tree. Only the entries of expression.h use it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/expression.h"

namespace morvi::document {

class ExpressionParser {
public:
    struct Settings {
        bool dimensions = true;
        bool trigInDegrees = true;
        bool bareNumbersUseLengthUnit = false;
        bool lenient = false;
        geometry::LengthUnit lengthUnit = geometry::LengthUnit::millimetres;
        std::uint64_t maxLength = 512;
        double curveParameter = 0.0;
        bool curveParameterAllowed = false;
    };

    // One of the two variable lists is used: typed variables, or plain named
    // values.
    ExpressionParser(std::string_view text, const Settings& settings, std::span<const ExpressionVariable> variables,
                     std::span<const NamedValue> namedValues);

    // Evaluates the whole text against the expected dimension (none when
    // `expected` is null). False with `error()` set on the first failure.
    bool parse(const Dimension* expected);

    [[nodiscard]] double value() const noexcept { return result_.value; }
    [[nodiscard]] Dimension dimension() const noexcept { return result_.dimension; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }
    [[nodiscard]] bool usedCurveParameter() const noexcept { return usedCurveParameter_; }
    [[nodiscard]] std::vector<std::string> takeUsedNames() { return std::move(usedNames_); }

    // The text with stored name spellings and implied units written out,
    // trimmed of spaces. Only after a successful parse.
    [[nodiscard]] std::string normalizedText() const;

private:
    struct Operand {
        double value = 0.0;
        Dimension dimension;
        std::size_t start = 0;
        std::size_t end = 0;
        bool singlePrimary = false;
        bool bareName = false;
    };
    struct NameCorrection {
        std::size_t position = 0;
        std::string_view storedName;
    };
    struct ImpliedUnit {
        std::size_t start = 0;
        std::size_t end = 0;
        bool singlePrimary = false;
    };

    Operand parseSum();
    Operand parseTerm();
    Operand parsePower();
    Operand parsePrimary();
    Operand parseNamePrimary(std::size_t start);
    void applyUnit(Operand& operand);
    void applyFunction(std::string_view name, Operand& argument);
    bool takePlainNumberAs(Operand& operand, Dimension wanted);
    void combineKinds(Operand& left, Operand& right, const char* verb);

    void enterNesting();
    void skipSpaces() noexcept;
    [[nodiscard]] bool atEnd() const noexcept { return position_ >= text_.size(); }
    [[nodiscard]] char peek() const noexcept { return atEnd() ? '\0' : text_[position_]; }
    double requireFinite(double value) const;
    void requireDimensionRange(int length, int angle) const;
    void recordUsedName(std::string_view lowered);

    std::string_view text_;
    Settings settings_;
    std::span<const ExpressionVariable> variables_;
    std::span<const NamedValue> namedValues_;
    std::size_t position_ = 0;
    int depth_ = 0;
    bool usedCurveParameter_ = false;
    std::vector<NameCorrection> corrections_;
    std::vector<ImpliedUnit> impliedUnits_;
    std::vector<std::string> usedNames_;
    struct {
        double value = 0.0;
        Dimension dimension;
    } result_;
    std::string error_;
};

}  // namespace morvi::document
