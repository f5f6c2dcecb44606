#include "topology/boolean/freeform/contacts/contact_trim_events.h"

#include <algorithm>

#include "geometry/trims/trim_events.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_measures.h"

namespace morvi::topology::freeform_detail {

geometry::OrderedTrimEvents orderContactTrimEvents(Engine& engine, const geometry::ParametricCurve& curve,
                                                   const FaceData& other,
                                                   const std::optional<geometry::ParameterDomain>& range) {
    const geometry::TrimLimits trimLimits{std::min<std::uint64_t>(engine.remainingWork(), 200000), 4096,
                                          engine.limits.maxCells, 80};
    geometry::OrderedTrimEvents events = geometry::orderedTrimEvents(curve, other.trims.loops, other.parameterTolerance,
                                                                     trimLimits, engine.stopCallback(), false, range);
    if (events.code != "trim_events_ready") engine.throwIfServiceStopped();
    return events;
}

std::optional<std::vector<ContactTrimCrossing>> contactTrimCrossings(const geometry::OrderedTrimEvents& events,
                                                                     const FaceData& other) {
    std::vector<ContactTrimCrossing> crossings;
    for (const std::vector<geometry::NativeTrimCrossing>* list : {&events.events, &events.touches}) {
        for (const geometry::NativeTrimCrossing& event : *list) {
            std::vector<geometry::TrimCrossingHit> crossed = event.hits;
            if (crossed.empty()) crossed.push_back({event.occurrence, event.trimParameter});
            const double t = safeMidpoint(event.curveParameter.lo, event.curveParameter.hi);
            for (const geometry::TrimCrossingHit& hit : crossed) {
                const EdgeId edge = Engine::nativeEdgeOccurrence(other, hit.occurrence).edge;
                if (!edge.isValid()) return std::nullopt;
                crossings.push_back({t, edge, safeMidpoint(hit.trimParameter.lo, hit.trimParameter.hi)});
            }
        }
    }
    return crossings;
}

}  // namespace morvi::topology::freeform_detail
