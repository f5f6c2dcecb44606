#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/parameters/expression.h"
#include "document/parameters/parameter_evaluation.h"

#ifdef MORVI_BENCH_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

using namespace morvi::document;

// Expressions of numbers, three variables, + - * / ^, parentheses and sqrt,
// sin, cos and abs, grown to at least the given length: a syntax both
// evaluators read alike.
std::string makeExpression(std::size_t length, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const char* names[] = {"a", "b", "c"};
    const char* functions[] = {"sqrt", "sin", "cos", "abs"};
    const char* operators[] = {" + ", " - ", " * ", " / "};
    const auto operand = [&]() -> std::string {
        switch (pick(4)) {
            case 0:
                return names[pick(3)];
            case 1:
                return std::string(functions[pick(4)]) + "(" + names[pick(3)] + " + " + std::to_string(pick(90) + 1) +
                       ")";
            case 2:
                return "(" + std::to_string(pick(900) + 1) + "." + std::to_string(pick(10)) + " * " + names[pick(3)] +
                       ")";
            default:
                return std::to_string(pick(50) + 1) + "^2";
        }
    };
    std::string text = operand();
    while (text.size() < length) text += operators[pick(4)] + operand();
    return text;
}

const std::vector<std::string>& expressions(std::size_t length) {
    static std::map<std::size_t, std::vector<std::string>> cache;
    auto& list = cache[length];
    if (list.empty()) {
        for (std::uint64_t seed = 1; seed <= 32; ++seed) list.push_back(makeExpression(length, seed));
    }
    return list;
}

void lengths(benchmark::internal::Benchmark* b) { b->Arg(64)->Arg(128)->Arg(256)->Arg(480); }

void BM_EvaluateExpression(benchmark::State& state) {
    const auto& texts = expressions(static_cast<std::size_t>(state.range(0)));
    ExpressionContext context;
    context.variables = {
        {"a", 1.5, QuantityKind::number}, {"b", 2.5, QuantityKind::number}, {"c", 3.5, QuantityKind::number}};
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        const ExpressionResult result = evaluateExpression(text, context);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.value);
        bytes += static_cast<std::int64_t>(text.size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EvaluateExpression)->Apply(lengths);

#ifdef MORVI_BENCH_HAVE_MUPARSER
// Parsing and evaluating each text, as the document evaluator does.
void BM_MuParserSetExprAndEval(benchmark::State& state) {
    const auto& texts = expressions(static_cast<std::size_t>(state.range(0)));
    double a = 1.5, b = 2.5, c = 3.5;
    mu::Parser parser;
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &c);
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        parser.SetExpr(text);
        benchmark::DoNotOptimize(parser.Eval());
        bytes += static_cast<std::int64_t>(text.size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MuParserSetExprAndEval)->Apply(lengths);

// Evaluating texts compiled beforehand: muparser's strength, which the
// document's texts (each evaluated once per change) do not use.
void BM_MuParserEvalCompiled(benchmark::State& state) {
    const auto& texts = expressions(static_cast<std::size_t>(state.range(0)));
    double a = 1.5, b = 2.5, c = 3.5;
    std::vector<mu::Parser> parsers(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        parsers[k].DefineVar("a", &a);
        parsers[k].DefineVar("b", &b);
        parsers[k].DefineVar("c", &c);
        parsers[k].SetExpr(texts[k]);
        (void)parsers[k].Eval();
    }
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % texts.size();
        benchmark::DoNotOptimize(parsers[k].Eval());
        bytes += static_cast<std::int64_t>(texts[k].size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MuParserEvalCompiled)->Apply(lengths);
#endif

// 512 parameters in a chain, each using the next (the order the list is
// written in is the reverse of the order they evaluate in) or the previous.
std::vector<DocumentVariable> chainedParameters(bool reversed) {
    std::vector<DocumentVariable> variables;
    for (int i = 0; i < 512; ++i) {
        const int used = reversed ? i + 1 : i - 1;
        const bool last = reversed ? i == 511 : i == 0;
        variables.push_back(
            {"p" + std::to_string(i), last ? "1 mm" : "P" + std::to_string(used) + " * 1.001 + 0.5 mm", ""});
    }
    return variables;
}

void BM_EvaluateChainedParameters(benchmark::State& state) {
    const std::vector<DocumentVariable> variables = chainedParameters(state.range(0) != 0);
    for (auto _ : state) {
        const std::vector<EvaluatedVariable> results = evaluateDocumentVariables(variables);
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_EvaluateChainedParameters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
