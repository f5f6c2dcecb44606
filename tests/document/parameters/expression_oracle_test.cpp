// Generated corpora checked against independent oracles: unit conversions and
// result dimensions against python3-pint, and the normalized text against
// the evaluator itself (evaluating it again gives the same value, kind and
// names).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "document/parameters/expression.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace morvi::document {
namespace {

using geometry::LengthUnit;

// ---------------------------------------------------------------- pint ----

// Evaluates one Python expression a line with pint, angles as a dimension of
// their own (pint counts radians as dimensionless), and prints the powers of
// length and angle and the value in millimetres and degrees.
constexpr const char* kPintScript = R"(import math, sys
try:
    import pint
except ImportError:
    print("NO_PINT")
    sys.exit(0)
u = pint.UnitRegistry()
u.define("ang_rad = [morvi_angle]")
u.define("ang_deg = pi / 180 * ang_rad")
Q = u.Quantity
def trig(f, x):
    if x.dimensionless:
        return Q(f(math.radians(x.to("dimensionless").magnitude)))
    return Q(f(x.to("ang_rad").magnitude))
def sin_(x): return trig(math.sin, x)
def cos_(x): return trig(math.cos, x)
for line in open(sys.argv[1]):
    q = eval(line, {"Q": Q, "sin_": sin_, "cos_": cos_})
    d = q.dimensionality
    a = int(d.get("[length]", 0))
    b = int(d.get("[morvi_angle]", 0))
    unit = u.dimensionless if a == 0 and b == 0 else (u.millimeter ** a) * (u.ang_deg ** b)
    print(a, b, repr(float(q.to(unit).magnitude)))
)";

struct Generated {
    std::string ours;
    std::string python;
};

struct UnitSpelling {
    const char* ours;
    const char* pint;
};

constexpr UnitSpelling kLengthUnits[] = {{"mm", "millimeter"}, {"cm", "centimeter"}, {"m", "meter"},
                                         {"in", "inch"},       {"ft", "foot"},       {"\"", "inch"},
                                         {"MM", "millimeter"}, {"Ft", "foot"}};
constexpr UnitSpelling kAngleUnits[] = {
    {"deg", "ang_deg"}, {"rad", "ang_rad"}, {"\xC2\xB0", "ang_deg"}, {"DEG", "ang_deg"}};

// Builds legal expressions of a wanted dimension (length power, angle power),
// with positive leaves and no subtraction so that no cancellation magnifies
// the rounding of unit factors.
class UnitCorpus {
public:
    explicit UnitCorpus(std::uint64_t seed) : random_(seed) {}

    Generated build(int length, int angle, int depth) {
        if (depth == 0 || chance(0.25)) {
            if (length == 0 && angle == 0) return plainLeaf();
            if (length == 1 && angle == 0) return unitLeaf(kLengthUnits, 0.5, 900.0);
            if (length == 0 && angle == 1) return unitLeaf(kAngleUnits, 0.5, 300.0);
        }
        if (depth <= 0) {
            // Peel one unit off the wanted dimension.
            const bool alongLength = length != 0;
            const int step = (alongLength ? length : angle) > 0 ? 1 : -1;
            const Generated unit = alongLength ? unitLeaf(kLengthUnits, 0.5, 900.0) : unitLeaf(kAngleUnits, 0.5, 300.0);
            const Generated rest = build(alongLength ? length - step : length, alongLength ? angle : angle - step, 0);
            return step > 0 ? binary(unit, "*", rest) : binary(rest, "/", unit);
        }
        const int choice = pick(6);
        if (choice == 0 && (length != 0 || angle != 0)) {
            // A sum of two operands of the same dimension.
            return binary(build(length, angle, depth - 1), "+", build(length, angle, depth - 1));
        }
        if (choice == 1) {
            if (length == 2 && angle == 0 && chance(0.5)) {
                // A unit binds to its number before ^ applies.
                const Generated leaf = unitLeaf(kLengthUnits, 0.5, 90.0);
                return {leaf.ours + "^2", "((" + leaf.python + ")**2)"};
            }
            const Generated inner = build(length, angle, depth - 1);
            return {"sqrt(abs(" + inner.ours + " * " + inner.ours + "))",
                    "(abs((" + inner.python + ") * (" + inner.python + "))**0.5)"};
        }
        if (choice == 2 && length == 0 && angle == 0) {
            const bool sine = chance(0.5);
            const bool degrees = chance(0.5);
            const double value = degrees ? uniform(1.0, sine ? 179.0 : 89.0) : uniform(0.1, sine ? 3.0 : 1.5);
            const std::string literal = literalOf(value);
            const char* name = sine ? "sin" : "cos";
            const std::string ours = std::string(name) + "(" + literal + (degrees ? " deg" : " rad") + ")";
            const std::string python =
                std::string(name) + "_(Q(" + literal + ", '" + (degrees ? "ang_deg" : "ang_rad") + "'))";
            return {ours, python};
        }
        // A product or quotient splitting the wanted dimension.
        const int leftLength = length == 0 ? 0 : pickIn(length < 0 ? length : 0, length > 0 ? length : 0);
        const int leftAngle = angle == 0 ? 0 : pickIn(angle < 0 ? angle : 0, angle > 0 ? angle : 0);
        if (chance(0.5)) {
            return binary(build(leftLength, leftAngle, depth - 1), "*",
                          build(length - leftLength, angle - leftAngle, depth - 1));
        }
        return binary(build(leftLength, leftAngle, depth - 1), "/",
                      build(leftLength - length, leftAngle - angle, depth - 1));
    }

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

private:
    int pickIn(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

    std::string literalOf(double value) {
        std::ostringstream text;
        text.precision(pick(6) + 2);
        text << value;
        return text.str();
    }

    Generated plainLeaf() {
        const std::string literal = literalOf(uniform(0.5, 50.0));
        return {literal, "Q(" + literal + ")"};
    }

    template <std::size_t N>
    Generated unitLeaf(const UnitSpelling (&units)[N], double low, double high) {
        const UnitSpelling& unit = units[static_cast<std::size_t>(pick(static_cast<int>(N)))];
        const std::string literal = literalOf(uniform(low, high));
        const std::string gap = chance(0.5) ? " " : "";
        return {literal + gap + unit.ours, "Q(" + literal + ", '" + unit.pint + "')"};
    }

    static Generated binary(const Generated& a, const char* op, const Generated& b) {
        return {"(" + a.ours + " " + op + " " + b.ours + ")", "(" + a.python + " " + op + " " + b.python + ")"};
    }

    std::mt19937_64 random_;
};

// Runs the script over the lines with the first Python that has pint; empty
// when there is none. Any other trouble (a traceback) is returned as it came.
std::vector<std::string> runPint(const std::vector<std::string>& lines, const test::TempDir& folder) {
    test::writeText(folder / "oracle.py", kPintScript);
    std::string corpus;
    for (const std::string& line : lines) corpus += line + "\n";
    test::writeText(folder / "corpus.txt", corpus);
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(python) + " '" + (folder / "oracle.py").string() + "' '" +
                                    (folder / "corpus.txt").string() + "' 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) continue;
        std::vector<std::string> output;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe.get())) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            output.push_back(line);
        }
        const int status = pclose(pipe.release());
        const bool notFound = WIFEXITED(status) && WEXITSTATUS(status) == 127;
        if (!notFound && !output.empty() && output.front() != "NO_PINT") return output;
    }
    return {};
}

TEST(ExpressionOracleTest, UnitsAndDimensionsAgreeWithPint) {
    UnitCorpus generator(77);
    const int targets[][2] = {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 0}, {2, 0}, {3, 0}, {1, -1}, {1, 1}, {-1, 0}};
    std::vector<Generated> corpus;
    for (int i = 0; i < 3000; ++i) {
        const int* target = targets[static_cast<std::size_t>(generator.pick(10))];
        corpus.push_back(generator.build(target[0], target[1], 4));
    }
    std::vector<std::string> pythonLines;
    for (const Generated& g : corpus) pythonLines.push_back(g.python);
    const test::TempDir folder;
    const std::vector<std::string> oracle = runPint(pythonLines, folder);
    if (oracle.empty()) GTEST_SKIP() << "python3 with pint (python3-pint) is not installed";
    ASSERT_EQ(oracle.size(), corpus.size()) << oracle.back();

    int values = 0;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE(corpus[i].ours);
        int length = 0;
        int angle = 0;
        double expected = 0.0;
        std::istringstream line(oracle[i]);
        ASSERT_TRUE(line >> length >> angle >> expected) << oracle[i];
        ExpressionContext context;
        context.maxLength = 1 << 20;
        const ExpressionResult result = evaluateExpression(corpus[i].ours, context);
        const Dimension dimension{std::int8_t(length), std::int8_t(angle)};
        if (dimension != kPlainDimension && dimension != kLengthDimension && dimension != kAngleDimension) {
            EXPECT_EQ(result.error, std::string("The result must be a number, a length or an angle, not ") +
                                        quantityKindName(dimension));
            continue;
        }
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.kind, dimension == kLengthDimension  ? QuantityKind::length
                               : dimension == kAngleDimension ? QuantityKind::angle
                                                              : QuantityKind::number);
        EXPECT_LE(std::fabs(result.value - expected), 1e-12 * std::fabs(expected)) << oracle[i];
        ++values;
    }
    EXPECT_GT(values, 1000);
}

// ------------------------------------------------- normalized round trip ----

// Random texts for a length field: bare numbers, names of three kinds in any
// case, units, every operator, functions and nesting. Many fail; every one
// that evaluates must evaluate the same from its normalized text.
class EntryCorpus {
public:
    explicit EntryCorpus(std::uint64_t seed) : random_(seed) {}

    std::string build(int depth) {
        if (depth == 0 || chance(0.3)) return atom();
        switch (pick(7)) {
            case 0:
                return build(depth - 1) + gap() + "+" + gap() + build(depth - 1);
            case 1:
                return build(depth - 1) + gap() + "-" + gap() + build(depth - 1);
            case 2:
                return build(depth - 1) + gap() + "*" + gap() + build(depth - 1);
            case 3:
                return build(depth - 1) + gap() + (chance(0.7) ? "/" : "%") + gap() + build(depth - 1);
            case 4:
                return "(" + gap() + build(depth - 1) + gap() + ")";
            case 5:
                return (chance(0.5) ? "-" : "+") + build(depth - 1);
            default: {
                static const char* functions[] = {"abs", "sqrt", "round", "sin", "ABS"};
                return std::string(functions[pick(5)]) + "(" + build(depth - 1) + ")";
            }
        }
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string gap() { return chance(0.6) ? " " : ""; }

    std::string atom() {
        static const char* names[] = {"W", "w", "Len", "LEN", "n", "N", "ang"};
        static const char* numbers[] = {"4", "2.5", "50", ".5", "3e1", "7"};
        static const char* units[] = {" mm", "in", " deg", "\""};
        switch (pick(5)) {
            case 0:
            case 1:
                return names[pick(7)];
            case 2:
                return std::string(numbers[pick(6)]) + units[pick(4)];
            case 3:
                return std::string(numbers[pick(6)]) + "^" + std::to_string(pick(3) + 1);
            default:
                return numbers[pick(6)];
        }
    }

    std::mt19937_64 random_;
};

TEST(ExpressionOracleTest, NormalizedTextEvaluatesLikeTheOriginal) {
    EntryCorpus generator(4242);
    int evaluated = 0;
    int nestedInsertions = 0;
    for (int i = 0; i < 40000; ++i) {
        const std::string text = generator.build(4);
        ExpressionContext context;
        context.expectedKind = i % 4 == 3 ? std::nullopt : std::optional(QuantityKind::length);
        context.lengthUnit = static_cast<LengthUnit>(i % 3);
        context.bareNumbersUseLengthUnit = true;
        context.variables = {{"W", 20.0, QuantityKind::length},
                             {"len", 7.5, QuantityKind::length},
                             {"n", 3.0, QuantityKind::number},
                             {"Ang", 30.0, QuantityKind::angle}};
        const ExpressionResult original = evaluateExpression(text, context);
        if (!original.ok) continue;
        ++evaluated;
        SCOPED_TRACE(text + "  =>  " + original.normalizedText);
        const ExpressionResult again = evaluateExpression(original.normalizedText, context);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.value, original.value);
        EXPECT_EQ(again.kind, original.kind);
        EXPECT_EQ(again.names, original.names);
        EXPECT_EQ(again.normalizedText, original.normalizedText);
        const std::string symbol = context.lengthUnit == LengthUnit::inches   ? "in"
                                   : context.lengthUnit == LengthUnit::metres ? "m"
                                                                              : "mm";
        if (original.normalizedText.find(") " + symbol + ")") != std::string::npos ||
            original.normalizedText.find(" " + symbol + ")") != std::string::npos)
            ++nestedInsertions;
    }
    EXPECT_GT(evaluated, 4000);
    EXPECT_GT(nestedInsertions, 100);
}

}  // namespace
}  // namespace morvi::document
