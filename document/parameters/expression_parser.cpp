#include "document/parameters/expression_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <system_error>

#include "document/parameters/expression_scanner.h"
#include "document/parameters/quantity_format.h"

namespace morvi::document {

namespace {

constexpr int kNestingLimit = 32;
constexpr int kDimensionLimit = 8;
constexpr double kLargestValue = 1e15;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The evaluator's own failure: one message, caught at the entry.
struct ExpressionFailure {
    std::string message;
};

[[noreturn]] void fail(std::string message) { throw ExpressionFailure{std::move(message)}; }

std::string kindText(Dimension dimension) { return quantityKindName(dimension); }

std::string capitalised(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = char(text.front() - 'a' + 'A');
    return text;
}

struct UnitInfo {
    std::string_view text;
    Dimension dimension;
    double factor;
};

constexpr UnitInfo kNamedUnits[] = {
    {"mm", kLengthDimension, 1.0},
    {"cm", kLengthDimension, 10.0},
    {"m", kLengthDimension, 1000.0},
    {"in", kLengthDimension, 25.4},
    {"ft", kLengthDimension, 304.8},
    {"deg", kAngleDimension, 1.0},
    {"rad", kAngleDimension, 57.29577951308232},
};
constexpr UnitInfo kInchMark{"\"", kLengthDimension, 25.4};
constexpr UnitInfo kDegreeSign{"\xB0", kAngleDimension, 1.0};

std::string trimmedOfSpaces(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
    return text;
}

// Within 1e-9 of a whole number no larger than the limit.
bool wholePower(double power, int& rounded) {
    if (!std::isfinite(power)) return false;
    const double nearest = std::round(power);
    if (std::fabs(power - nearest) > 1e-9 || std::fabs(nearest) > kDimensionLimit) return false;
    rounded = static_cast<int>(nearest);
    return true;
}

}  // namespace

const char* quantityKindName(Dimension dimension) noexcept {
    if (dimension.angle == 0) {
        switch (dimension.length) {
            case 0:
                return "a number";
            case 1:
                return "a length";
            case 2:
                return "an area";
            case 3:
                return "a volume";
            default:
                break;
        }
    } else if (dimension.angle == 1 && dimension.length == 0) {
        return "an angle";
    }
    return "a mixed quantity";
}

ExpressionParser::ExpressionParser(std::string_view text, const Settings& settings,
                                   std::span<const ExpressionVariable> variables,
                                   std::span<const NamedValue> namedValues)
    : text_(text), settings_(settings), variables_(variables), namedValues_(namedValues) {}

bool ExpressionParser::parse(const Dimension* expected) {
    try {
        if (text_.empty() || text_.size() > settings_.maxLength)
            fail("Expression length must be 1 to " + std::to_string(settings_.maxLength));
        Operand result = parseSum();
        skipSpaces();
        if (!atEnd()) fail("Unexpected '" + std::string(1, peek()) + "'");
        if (settings_.dimensions) {
            if (expected) {
                if (result.dimension != *expected && !takePlainNumberAs(result, *expected))
                    fail(capitalised(kindText(*expected)) + " is needed here, not " + kindText(result.dimension));
            } else if (result.dimension != kPlainDimension && result.dimension != kLengthDimension &&
                       result.dimension != kAngleDimension) {
                fail("The result must be a number, a length or an angle, not " + kindText(result.dimension));
            }
        }
        if (!settings_.lenient && !(std::isfinite(result.value) && std::fabs(result.value) <= kLargestValue))
            fail("Value outside the supported range");
        result_.value = result.value;
        result_.dimension = result.dimension;
        return true;
    } catch (const ExpressionFailure& failure) {
        error_ = failure.message;
        return false;
    }
}

ExpressionParser::Operand ExpressionParser::parseSum() {
    Operand left = parseTerm();
    for (;;) {
        skipSpaces();
        const char op = peek();
        if (op != '+' && op != '-') return left;
        ++position_;
        Operand right = parseTerm();
        if (settings_.dimensions && left.dimension != right.dimension)
            combineKinds(left, right, op == '+' ? "add" : "subtract");
        const double value = op == '+' ? left.value + right.value : left.value - right.value;
        left = Operand{requireFinite(value), left.dimension, left.start, right.end, false, false};
    }
}

ExpressionParser::Operand ExpressionParser::parseTerm() {
    Operand left = parsePower();
    for (;;) {
        skipSpaces();
        const char op = peek();
        if (op != '*' && op != '/' && op != '%') return left;
        ++position_;
        Operand right = parsePower();
        double value = 0.0;
        Dimension dimension = left.dimension;
        if (op == '*') {
            value = requireFinite(left.value * right.value);
            const int length = left.dimension.length + right.dimension.length;
            const int angle = left.dimension.angle + right.dimension.angle;
            requireDimensionRange(length, angle);
            dimension = Dimension{std::int8_t(length), std::int8_t(angle)};
        } else if (op == '/') {
            if (right.value == 0.0 && !settings_.lenient) fail("Division by zero");
            value = requireFinite(left.value / right.value);
            const int length = left.dimension.length - right.dimension.length;
            const int angle = left.dimension.angle - right.dimension.angle;
            requireDimensionRange(length, angle);
            dimension = Dimension{std::int8_t(length), std::int8_t(angle)};
        } else {
            if (settings_.dimensions && left.dimension != right.dimension)
                combineKinds(left, right, "take the remainder of");
            if (right.value == 0.0 && !settings_.lenient) fail("Modulo by zero");
            value = requireFinite(std::fmod(left.value, right.value));
            dimension = left.dimension;
        }
        left = Operand{value, dimension, left.start, right.end, false, false};
    }
}

ExpressionParser::Operand ExpressionParser::parsePower() {
    const Operand base = parsePrimary();
    skipSpaces();
    if (peek() != '^') return base;
    ++position_;
    // Each exponent level counts against the nesting limit like a primary, so
    // that a long chain such as 2^2^2^... cannot exhaust the stack.
    enterNesting();
    const Operand exponent = parsePower();
    --depth_;
    if (exponent.dimension != kPlainDimension) fail("An exponent must be a plain number");
    Dimension dimension = kPlainDimension;
    if (base.dimension != kPlainDimension) {
        int length = 0;
        int angle = 0;
        if (!wholePower(base.dimension.length * exponent.value, length) ||
            !wholePower(base.dimension.angle * exponent.value, angle))
            fail("That power of " + kindText(base.dimension) + " is not supported");
        dimension = Dimension{std::int8_t(length), std::int8_t(angle)};
    }
    const double value = requireFinite(std::pow(base.value, exponent.value));
    return Operand{value, dimension, base.start, exponent.end, false, false};
}

ExpressionParser::Operand ExpressionParser::parsePrimary() {
    enterNesting();
    skipSpaces();
    const std::size_t start = position_;
    const char c = peek();
    if (c == '+' || c == '-') {
        ++position_;
        const Operand inner = parsePower();
        const double magnitude = requireFinite(inner.value);
        --depth_;
        return Operand{
            c == '-' ? -magnitude : magnitude, inner.dimension, start, inner.end, inner.singlePrimary, false};
    }
    Operand operand;
    if (c == '(') {
        ++position_;
        const Operand inner = parseSum();
        skipSpaces();
        if (peek() != ')') fail("Missing closing parenthesis");
        ++position_;
        operand.value = inner.value;
        operand.dimension = inner.dimension;
    } else if (isNameStart(c)) {
        operand = parseNamePrimary(start);
    } else {
        const std::size_t length = numberLengthAt(text_, position_);
        const char* first = text_.data() + position_;
        double value = 0.0;
        const std::from_chars_result read =
            length ? std::from_chars(first, first + length, value, std::chars_format::general)
                   : std::from_chars_result{first, std::errc::invalid_argument};
        if (length == 0 || read.ec != std::errc{} || read.ptr != first + length)
            fail("Expected a number, name or function");
        position_ += length;
        operand.value = value;
    }
    operand.value = requireFinite(operand.value);
    operand.start = start;
    operand.end = position_;
    operand.singlePrimary = true;
    applyUnit(operand);
    --depth_;
    return operand;
}

ExpressionParser::Operand ExpressionParser::parseNamePrimary(std::size_t start) {
    const std::size_t end = nameEndAt(text_, position_);
    const std::string_view typed = text_.substr(position_, end - position_);
    const std::string lowered = asciiLower(typed);
    position_ = end;
    Operand operand;
    if (lowered == "pi") {
        operand.value = std::numbers::pi;
        return operand;
    }
    if (lowered == "e") {
        operand.value = std::numbers::e;
        return operand;
    }
    if (settings_.dimensions && lowered == "t") {
        if (!settings_.curveParameterAllowed)
            fail("t is the curve variable and can be used only in a curve's equations");
        operand.value = settings_.curveParameter;
        usedCurveParameter_ = true;
        if (typed != "t") corrections_.push_back({start, "t"});
        return operand;
    }
    for (const ExpressionVariable& variable : variables_) {
        if (!equalsIgnoringAsciiCase(variable.name, typed)) continue;
        operand.value = variable.value;
        if (settings_.dimensions) operand.dimension = dimensionOf(variable.kind);
        operand.bareName = true;
        if (typed != variable.name) corrections_.push_back({start, variable.name});
        recordUsedName(lowered);
        return operand;
    }
    for (const NamedValue& named : namedValues_) {
        if (!equalsIgnoringAsciiCase(named.name, typed)) continue;
        operand.value = named.value;
        operand.bareName = true;
        if (typed != named.name) corrections_.push_back({start, named.name});
        recordUsedName(lowered);
        return operand;
    }
    skipSpaces();
    if (peek() != '(') fail("Unknown name '" + lowered + "'");
    ++position_;
    Operand argument = parseSum();
    skipSpaces();
    if (peek() != ')') fail("Missing function closing parenthesis");
    ++position_;
    applyFunction(lowered, argument);
    operand.value = argument.value;
    operand.dimension = argument.dimension;
    return operand;
}

void ExpressionParser::applyUnit(Operand& operand) {
    const std::size_t before = position_;
    skipSpaces();
    const char c = peek();
    const UnitInfo* unit = nullptr;
    if (isNameStart(c)) {
        const std::size_t end = nameEndAt(text_, position_);
        const std::string lowered = asciiLower(text_.substr(position_, end - position_));
        for (const UnitInfo& named : kNamedUnits) {
            if (named.text == lowered) unit = &named;
        }
        if (!unit) fail("Unknown unit '" + lowered + "'");
        position_ = end;
    } else if (c == '"') {
        unit = &kInchMark;
        ++position_;
    } else if (c == '\xC2' && position_ + 1 < text_.size() && text_[position_ + 1] == '\xB0') {
        unit = &kDegreeSign;
        position_ += 2;
    } else if (c == '\xB0') {
        unit = &kDegreeSign;
        ++position_;
    } else {
        position_ = before;
        return;
    }
    if (!settings_.dimensions)
        fail(unit->dimension == kAngleDimension ? "An angle unit cannot be used here"
                                                : "A length unit cannot be used here");
    if (operand.dimension == kPlainDimension) {
        operand.value = requireFinite(operand.value * unit->factor);
        operand.dimension = unit->dimension;
    } else if (!(operand.bareName && operand.dimension == unit->dimension)) {
        fail("A unit cannot follow " + kindText(operand.dimension));
    }
    operand.bareName = false;
    operand.end = position_;
}

void ExpressionParser::applyFunction(std::string_view name, Operand& argument) {
    const std::string named(name);
    const bool plain = argument.dimension == kPlainDimension;
    if (name == "sqrt") {
        if (argument.value < 0.0 && !settings_.lenient) fail("Square root of a negative number");
        if (argument.dimension.length % 2 != 0 || argument.dimension.angle % 2 != 0)
            fail("The square root of " + kindText(argument.dimension) + " is not supported");
        argument.value = std::sqrt(argument.value);
        argument.dimension =
            Dimension{std::int8_t(argument.dimension.length / 2), std::int8_t(argument.dimension.angle / 2)};
        return;
    }
    if (name == "abs") {
        argument.value = std::fabs(argument.value);
        return;
    }
    if (name == "floor" || name == "ceil" || name == "round") {
        if (!plain) fail(named + " needs a plain number, not " + kindText(argument.dimension));
        argument.value = name == "floor"  ? std::floor(argument.value)
                         : name == "ceil" ? std::ceil(argument.value)
                                          : std::round(argument.value);
        return;
    }
    if (name == "sin" || name == "cos" || name == "tan") {
        const bool angle = argument.dimension == kAngleDimension;
        if (!plain && !angle) fail(named + " needs an angle, not " + kindText(argument.dimension));
        const double radians = (angle || settings_.trigInDegrees) ? argument.value * kRadiansPerDegree : argument.value;
        argument.value = name == "sin" ? std::sin(radians) : name == "cos" ? std::cos(radians) : std::tan(radians);
        argument.dimension = kPlainDimension;
        return;
    }
    if (name == "asin" || name == "acos" || name == "atan") {
        if (!plain) fail(named + " needs a plain number, not " + kindText(argument.dimension));
        if (name != "atan" && !settings_.lenient && (argument.value < -1.0 || argument.value > 1.0))
            fail(named + " needs a value from -1 to 1");
        const double radians = name == "asin"   ? std::asin(argument.value)
                               : name == "acos" ? std::acos(argument.value)
                                                : std::atan(argument.value);
        if (settings_.dimensions) {
            argument.value = radians * kDegreesPerRadian;
            argument.dimension = kAngleDimension;
        } else {
            argument.value = settings_.trigInDegrees ? radians * kDegreesPerRadian : radians;
        }
        return;
    }
    fail("Unknown function '" + named + "'");
}

bool ExpressionParser::takePlainNumberAs(Operand& operand, Dimension wanted) {
    if (operand.dimension != kPlainDimension) return false;
    if (wanted == kAngleDimension) {
        operand.dimension = kAngleDimension;
        return true;
    }
    if (wanted != kLengthDimension || !settings_.bareNumbersUseLengthUnit) return false;
    double factor = 1.0;
    try {
        factor = geometry::millimetresPerUnit(settings_.lengthUnit);
    } catch (const std::invalid_argument&) {
        fail("Unknown length unit");
    }
    operand.value = requireFinite(operand.value * factor);
    operand.dimension = kLengthDimension;
    impliedUnits_.push_back({operand.start, operand.end, operand.singlePrimary});
    return true;
}

void ExpressionParser::combineKinds(Operand& left, Operand& right, const char* verb) {
    if (takePlainNumberAs(left, right.dimension) || takePlainNumberAs(right, left.dimension)) return;
    fail(std::string("Cannot ") + verb + " " + kindText(left.dimension) + " and " + kindText(right.dimension));
}

void ExpressionParser::enterNesting() {
    if (++depth_ > kNestingLimit) fail("Expression nesting exceeds 32");
}

void ExpressionParser::skipSpaces() noexcept {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
}

double ExpressionParser::requireFinite(double value) const {
    if (!settings_.lenient && !std::isfinite(value)) fail("Expression produced a nonfinite value");
    return value;
}

void ExpressionParser::requireDimensionRange(int length, int angle) const {
    if (std::abs(length) > kDimensionLimit || std::abs(angle) > kDimensionLimit)
        fail("Units outside the supported range");
}

void ExpressionParser::recordUsedName(std::string_view lowered) {
    if (std::find(usedNames_.begin(), usedNames_.end(), lowered) == usedNames_.end()) usedNames_.emplace_back(lowered);
}

std::string ExpressionParser::normalizedText() const {
    std::string text(text_);
    for (const NameCorrection& correction : corrections_)
        text.replace(correction.position, correction.storedName.size(), correction.storedName);
    if (impliedUnits_.empty()) return trimmedOfSpaces(std::move(text));

    // Implied units may nest (a bare number inside a group that is itself
    // taken as a length). Every insertion is applied at its own position from
    // the right end of the text to the left, so no insertion moves a position
    // still to be used.
    struct Insertion {
        std::size_t position;
        bool opening;
        std::size_t spanStart;
        std::size_t spanEnd;
        std::string text;
    };
    const std::string symbol = lengthUnitSymbol(settings_.lengthUnit);
    std::vector<Insertion> insertions;
    for (const ImpliedUnit& implied : impliedUnits_) {
        if (implied.singlePrimary) {
            insertions.push_back({implied.end, false, implied.start, implied.end, " " + symbol});
        } else {
            insertions.push_back({implied.start, true, implied.start, implied.end, "("});
            insertions.push_back({implied.end, false, implied.start, implied.end, ") " + symbol});
        }
    }
    // At one position the insertion applied last ends up first: closings of
    // outer spans go in before those of inner ones, openings of inner spans
    // before those of outer ones.
    std::sort(insertions.begin(), insertions.end(), [](const Insertion& a, const Insertion& b) {
        if (a.position != b.position) return a.position > b.position;
        if (a.opening != b.opening) return !a.opening;
        if (!a.opening) return a.spanStart != b.spanStart ? a.spanStart < b.spanStart : a.spanEnd > b.spanEnd;
        return a.spanEnd != b.spanEnd ? a.spanEnd < b.spanEnd : a.spanStart > b.spanStart;
    });
    for (const Insertion& insertion : insertions) text.insert(insertion.position, insertion.text);
    return trimmedOfSpaces(std::move(text));
}

}  // namespace morvi::document
