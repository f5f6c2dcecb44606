#pragma once

// Resolution of a B-rep face's bounds into closed parameter-space trim loops.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "topology/brep/brep_ids.h"
#include "topology/trims/native_face_trims.h"

namespace morvi::topology {

class Brep;
struct PCurve;

// The stored p-curves of a B-rep grouped by (surface, edge) and sorted by
// occurrence number. Built once per B-rep, it spares every face the scan of
// the whole p-curve table; resolution still charges one unit per p-curve
// record so results and budgets do not depend on whether it is given.
class NativePCurveIndex {
public:
    explicit NativePCurveIndex(const Brep& brep);

    [[nodiscard]] const Brep* brep() const noexcept { return brep_; }
    [[nodiscard]] std::uint64_t pcurveCount() const noexcept { return count_; }
    // The sorted p-curves of `edge` on `surface`; null when there are none.
    [[nodiscard]] const std::vector<const PCurve*>* find(const SurfaceId& surface, const EdgeId& edge) const;
    // Whether two p-curves of one edge on `surface` share an occurrence number.
    [[nodiscard]] bool hasDuplicateBranch(const SurfaceId& surface) const;

private:
    const Brep* brep_;
    std::uint64_t count_ = 0;
    std::map<std::pair<SurfaceId, EdgeId>, std::vector<const PCurve*>> lists_;
    std::map<SurfaceId, bool> duplicates_;
};

// The trims of `face`; never throws: failures come back as a code and a
// sentence with empty vectors. `index`, when given, must have been built from
// `brep`.
[[nodiscard]] NativeFaceTrims resolveNativeFaceTrims(const Brep& brep, const FaceId& face,
                                                     std::uint64_t occurrenceBudget, std::function<bool()> cancel,
                                                     std::uint64_t workBudget, double projectionErrorBudget,
                                                     double junctionGap, double junctionTolerance,
                                                     const NativePCurveIndex* index = nullptr);

}  // namespace morvi::topology
