#pragma once

// The checks of the Rib, Emboss, Split Line and Sheet Metal Base payloads,
// shared by the panels and agent tools (before a preview), the document
// invariants and the evaluators, so that all three accept the same values.
// None throws; the first failing test gives the problem.

#include <optional>
#include <string>

namespace morvi::document {

struct RibParameters;
struct EmbossParameters;
struct SplitLineParameters;
struct SheetMetalParameters;

struct ParameterProblem {
    std::string code;
    std::string message;

    friend bool operator==(const ParameterProblem&, const ParameterProblem&) = default;
};

[[nodiscard]] std::optional<ParameterProblem> checkRibParameters(const RibParameters& rib);
[[nodiscard]] std::optional<ParameterProblem> checkEmbossHeight(const EmbossParameters& emboss);
[[nodiscard]] std::optional<ParameterProblem> checkSplitLineParameters(const SplitLineParameters& splitLine);
// The modelling tolerance is the document's linear tolerance.
[[nodiscard]] std::optional<std::string> checkSheetMetalParameters(const SheetMetalParameters& sheetMetal,
                                                                   double modellingTolerance);

}  // namespace morvi::document
