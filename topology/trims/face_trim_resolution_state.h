#pragma once

// The working state of one face trim resolution, shared by its passes.

#include <cstdint>
#include <map>

#include "geometry/kernel/coded_failure.h"
#include "geometry/primitives/point3.h"
#include "topology/trims/native_face_trims.h"

namespace morvi::geometry {
class AnalyticSurface;
class WorkBudget;
}  // namespace morvi::geometry

namespace morvi::topology {

class Brep;

// The resolution's own failure: a sentence and a status code.
class Failure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

struct FaceTrimResolution {
    const Brep& brep;
    const geometry::AnalyticSurface& surface;
    geometry::WorkBudget& work;
    std::uint64_t occurrenceBudget;
    double projectionErrorBudget;
    double junctionGap;
    double junctionTolerance;
    NativeFaceTrims& trims;
    std::map<std::uint64_t, std::size_t> sourcePosition;  // occurrence index -> position in trims.sources
    std::uint64_t nextIndex = 1;
};

// The vertex an occurrence starts (or ends) at, through its source.
[[nodiscard]] VertexId occurrenceVertex(const FaceTrimResolution& state,
                                        const geometry::NativeTrimOccurrence& occurrence, bool atStart);

// Closes the gaps of `loop` at surface poles (and, with a positive junction
// gap, at collapsed junctions) with straight connectors.
void connectPoleGaps(FaceTrimResolution& state, geometry::NativeTrimLoop& loop);

// Upper bound of the L1 distance from `vertex` to the surface over the
// rectangle [u0, u1] x [v0, v1].
[[nodiscard]] double enclosureDistance(const geometry::AnalyticSurface& surface, double u0, double u1, double v0,
                                       double v1, const geometry::Point3& vertex);

}  // namespace morvi::topology
