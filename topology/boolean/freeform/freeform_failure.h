#pragma once

// The one failure every step of the freeform Boolean engine throws, and the
// two stops every work check ends in. The engine's entries turn it into a
// result; nothing inside the engine catches it unless it says why.

#include <functional>
#include <string>
#include <vector>

#include "geometry/kernel/coded_failure.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology::freeform_detail {

inline constexpr const char* freeformBudgetMessage = "Freeform Boolean work budget exceeded";
inline constexpr const char* freeformCancelledMessage = "Freeform Boolean cancelled";

class Failure : public geometry::CodedFailure {
public:
    Failure(std::string code, const std::string& message);
    Failure(const Failure& other);
    Failure& operator=(const Failure& other);
    ~Failure() override;

    // The faces the failure concerns (a face pair's report fills them); the
    // leading face identity stays zero.
    std::vector<ResultFaceSource> subjects;
    // Writes a diagnostic text on demand; empty unless a pair report set it.
    std::function<std::string()> detail;
};

// ("union_budget", "Freeform Boolean work budget exceeded") when `exhausted`,
// else ("union_cancelled", "Freeform Boolean cancelled"): an exhausted budget
// wins over a cancellation seen at the same check.
[[noreturn]] void throwStopFailure(bool exhausted);

}  // namespace morvi::topology::freeform_detail
