#pragma once

// What every consolidation pass of the Boolean finishing shares: when it
// applies, how it checks its input, issues fresh identities, meters its work,
// rebuilds and re-validates the B-rep, hands provenance on and turns its
// failures into result codes. A pass supplies its texts and its merge; the
// frame supplies the rest.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;
struct BrepStorage;
struct BrepValidationReport;
struct TopologyReplacement;

// A pass's own failure. Two texts are reserved: "cancelled" and "budget";
// any other is the message of the failure result.
class ConsolidationFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* consolidationCancelledText = "cancelled";
inline constexpr const char* consolidationBudgetText = "budget";

// The fixed texts of one pass.
struct ConsolidationTexts {
    const char* invalidInput = "";
    const char* invalidId = "";
    const char* twoNamespaces = "";
    const char* exhausted = "";
    const char* rebuiltInvalid = "";
    const char* budgetMessage = "";
    const char* failureCode = "";
    // A failure other than cancel or budget hands back the input result
    // unchanged instead of a failure result.
    bool keepInputOnFailure = false;
};

// The work meter of one pass run; shared with nothing.
class ConsolidationBudget {
public:
    ConsolidationBudget(const std::function<bool()>& cancel, const SolidUnionLimits& limits) noexcept
        : cancel_(cancel), limits_(limits) {}

    // Polls the cancel callback, then charges `units` (0 only polls). Throws
    // ConsolidationFailure "cancelled" or "budget" before the work is done.
    void charge(std::uint64_t units);
    // Throws ConsolidationFailure "cancelled" when the callback asks to stop.
    void pollCancel() const;
    [[nodiscard]] std::uint64_t used() const noexcept { return used_; }

private:
    const std::function<bool()>& cancel_;
    const SolidUnionLimits& limits_;
    std::uint64_t used_ = 0;
};

// One step of the identity scan: a zero word fails with `texts.invalidId`,
// the first identity fixes the namespace and another one fails with
// `texts.twoNamespaces`; the largest value is kept.
void checkResultId(std::uint64_t namespaceWord, std::uint64_t value, std::uint64_t& idNamespace, std::uint64_t& largest,
                   const ConsolidationTexts& texts);

// Fresh identities {namespace, last + 1} in the input's single namespace.
class ResultIdSequence {
public:
    ResultIdSequence(std::uint64_t idNamespace, std::uint64_t last, const char* exhaustedText) noexcept
        : namespace_(idNamespace), last_(last), exhausted_(exhaustedText) {}

    template <class Tag>
    [[nodiscard]] geometry::StableId<Tag> next() {
        return geometry::StableId<Tag>(namespace_, nextValue());
    }
    // Fails with the exhaustion text when no fresh value is left.
    void requireFresh() const;
    [[nodiscard]] std::uint64_t idNamespace() const noexcept { return namespace_; }
    [[nodiscard]] std::uint64_t last() const noexcept { return last_; }

private:
    std::uint64_t nextValue();

    std::uint64_t namespace_;
    std::uint64_t last_;
    const char* exhausted_;
};

// Every identity of the eleven tables in kind order, then storage order.
[[nodiscard]] ResultIdSequence scanResultIds(const Brep& brep, const ConsolidationTexts& texts);

// Validates the input under the policy; fails with `texts.invalidInput` when
// it is not valid. The report's tolerance is the passes' linear tolerance.
[[nodiscard]] BrepValidationReport validateConsolidationInput(const Brep& brep, const BrepValidationPolicy& policy,
                                                              const ConsolidationTexts& texts);

// Publishes the rebuilt tables and validates them; fails with
// `texts.rebuiltInvalid`, followed by ": " and the first diagnostic's detail
// when there is one.
[[nodiscard]] std::shared_ptr<const Brep> publishConsolidatedBrep(BrepStorage storage,
                                                                  const BrepValidationPolicy& policy,
                                                                  const ConsolidationTexts& texts);

// A merged face and the faces it replaced.
struct ConsolidatedFace {
    FaceId face;
    std::vector<FaceId> replaced;
};

// Rewrites every shell's face list through the merges, sorted ascending and
// without repeats (every shell, merged or not).
void rewriteShellFaces(BrepStorage& storage, std::span<const ConsolidatedFace> merges);

// The provenance hand-over of face merges: face origins renamed (and, with
// `resortOrigins`, sorted and cleared of repeats), the merges appended to
// `faceMerges`, one replacement per merged face in ascending order handed to
// the topology replacement step, and `brep` installed last.
void installFaceMerges(SolidUnionResult& result, std::shared_ptr<const Brep> brep,
                       std::span<const ConsolidatedFace> merges, bool resortOrigins);

// The replacements of `merges`: ascending by new face, inputs ascending.
[[nodiscard]] std::vector<TopologyReplacement> faceMergeReplacements(std::span<const ConsolidatedFace> merges);

// The frame around a pass: a result without a B-rep or a definitive one comes
// back unchanged (the callback is not consulted); otherwise `merge` works on
// the result and every exception it raises becomes a result: "cancelled"
// gives "union_cancelled", "budget" gives "union_budget" with the pass's
// budget message, anything else the pass's failure code with the text (or
// the input unchanged with `keepInputOnFailure`). Never throws.
[[nodiscard]] SolidUnionResult runConsolidationPass(SolidUnionResult result, const ConsolidationTexts& texts,
                                                    const std::function<void(SolidUnionResult&)>& merge);

}  // namespace morvi::topology
