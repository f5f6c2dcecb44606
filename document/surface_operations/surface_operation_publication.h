#pragma once

// A feature publishes one B-rep, while each surface or face operation makes
// its own: publication copies every body of every output into one B-rep in
// the feature's namespace and re-keys the operations' face lineage to the
// copies.

#include <cstddef>
#include <cstdint>
#include <span>

#include "document/records/document_ids.h"
#include "topology/boolean/surface_cut.h"

namespace morvi::geometry {
struct GeometryTolerance;
}  // namespace morvi::geometry

namespace morvi::document {
struct BodyInstanceEvaluation;
}  // namespace morvi::document

namespace morvi::topology {

struct SurfaceOperationOutput {
    document::BodyId source;
    // A non-null B-rep and the sources of its faces.
    SurfaceOperationResult result;
};

// A feature makes at most this many bodies.
inline constexpr std::size_t maxPublishedBodies = 256;

// Fills `result` (cleared first) or throws std::invalid_argument with a
// "code: sentence" text, or "Preview cancelled" when the calling thread's
// evaluation is cancelled before a body copy.
void publishSurfaceOperationOutputs(document::BodyInstanceEvaluation& result,
                                    std::span<const SurfaceOperationOutput> outputs, std::uint64_t idNamespace,
                                    const geometry::GeometryTolerance& tolerance);

}  // namespace morvi::topology
