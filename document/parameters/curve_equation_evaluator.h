#pragma once

// Evaluation of an equation-driven curve's formulas at any value of the curve
// variable t. Prepared once per fit: the parameters are evaluated, those that
// do not depend on t keep their values, and only the t-dependent parameters
// the formulas need are evaluated again at each t. The input signature lists
// every parameter input the curve depends on, so that a fitter refits a curve
// only when one of them changed.

#include <cstdint>
#include <string>
#include <vector>

#include "document/parameters/document_variable.h"
#include "document/parameters/expression.h"

namespace morvi::document {

class CurveEquationEvaluator {
public:
    struct CurveVariable {
        std::uint64_t position = 0;  // into context.variables
        std::string expression;
    };

    // Throws std::invalid_argument "Each formula needs its kind" when the two
    // lists differ in length, and what evaluating the parameters throws.
    CurveEquationEvaluator(const std::vector<DocumentVariable>& variables, std::vector<std::string> formulas,
                           std::vector<QuantityKind> kinds);

    // The formula values at t (millimetres for lengths, degrees for angles),
    // one per formula. Throws std::invalid_argument: a t-dependent parameter's
    // name, ": " and the evaluator's message, or a formula's message. Not for
    // concurrent use of one evaluator.
    void evaluate(double t, std::vector<double>& output);

    std::vector<std::string> formulas;
    std::vector<QuantityKind> kinds;
    ExpressionContext context;
    std::vector<CurveVariable> curveVariables;  // in dependency order
    // "name=value" for the parameters with a value, "name:expression" for
    // those of t, names lowered; sorted by bytes.
    std::vector<std::string> inputSignature;
};

}  // namespace morvi::document
