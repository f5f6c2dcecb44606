#pragma once

// Finding the vertices of a Boolean result at which two edges merely split
// one line, one circle or one clamped B-spline, and checking that every loop
// and p-curve of the pair allows joining them into one edge. Nothing here
// changes a B-rep.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/brep/brep_entities.h"

namespace morvi::geometry {
class CircularCurve;
}

namespace morvi::topology {

class Brep;

// One use of an edge by a loop that a face owns.
struct EdgeLoopOccurrence {
    LoopId loop;
    FaceId face;
    SurfaceId surface;
    std::uint64_t position = 0;  // index of the use in the loop's list
    EdgeUseId edgeUse;

    friend bool operator==(const EdgeLoopOccurrence&, const EdgeLoopOccurrence&) = default;
};

// Per edge its face-owned loop uses, in loop table order, then position.
using EdgeOccurrenceMap = std::map<EdgeId, std::vector<EdgeLoopOccurrence>>;

// The two edges' uses in one loop: the first edge's, then the second's.
struct ChainUsePair {
    EdgeLoopOccurrence first;
    EdgeLoopOccurrence second;
};

// Two edges that continue each other at `sharedVertex`.
struct CollinearChain {
    EdgeId firstEdge;   // the smaller identity
    EdgeId secondEdge;  // the larger identity
    VertexId sharedVertex;
    VertexId firstFarVertex;
    VertexId secondFarVertex;
    std::vector<ChainUsePair> usePairs;  // one per use of the first edge, in its occurrence order
};

struct EdgePCurveKey {
    SurfaceId surface;
    std::uint64_t occurrence = 0;

    friend auto operator<=>(const EdgePCurveKey&, const EdgePCurveKey&) = default;
};

// An edge's p-curves by surface and occurrence; the first one met of a key
// is kept. The pointers are into the B-rep or working storage read.
using EdgePCurveMap = std::map<EdgePCurveKey, const PCurve*>;

// Throws ConsolidationFailure "Collinear consolidation found ambiguous loop
// ownership" or "Collinear consolidation found a missing edge use".
[[nodiscard]] EdgeOccurrenceMap collectEdgeOccurrences(const Brep& brep);

// The first vertex, in identity order, where exactly two straight edges run
// on one line with the far vertices on opposite sides, and the chain they
// form. Throws "Collinear chain has a missing vertex" besides the occurrence
// failures.
[[nodiscard]] std::optional<CollinearChain> findLineChain(const Brep& brep, double angularTolerance);

// The same for two arcs of one circle with one angular parameterisation.
[[nodiscard]] std::optional<CollinearChain> findCircleChain(const Brep& brep, double linearTolerance,
                                                            double angularTolerance);

// The same for two clamped B-splines of one degree whose end control points
// meet; vertices in `skippedVertices` are passed over.
[[nodiscard]] std::optional<CollinearChain> findSplineChain(const Brep& brep, double linearTolerance,
                                                            const std::set<VertexId>& skippedVertices);

// Pairs the two edges' loop uses and p-curves; empty when a loop or p-curve
// forbids the join. `occurrences` must hold both edges (std::out_of_range).
[[nodiscard]] std::optional<CollinearChain> buildCollinearChain(const Brep& brep, const EdgeOccurrenceMap& occurrences,
                                                                const EdgeId& first, const EdgeId& second,
                                                                const VertexId& shared, bool splineMode);

// The p-curve's end at `vertex` (a closed edge counts as starting there).
// Throws ConsolidationFailure "P-curve endpoint is not on its edge".
[[nodiscard]] geometry::ParameterPoint2 pcurvePointAtVertex(const Edge& edge, const PCurve& pcurve,
                                                            const VertexId& vertex);

// Both edges' p-curve maps from one walk over the p-curve table.
[[nodiscard]] std::pair<EdgePCurveMap, EdgePCurveMap> pcurvesOfEdges(const std::vector<PCurve>& pcurves,
                                                                     const EdgeId& first, const EdgeId& second);

// Non-zero degree, at least two knot values, end multiplicities degree + 1.
[[nodiscard]] bool isClampedSplineForm(std::uint32_t degree, const std::vector<double>& knotValues,
                                       const std::vector<std::uint32_t>& multiplicities) noexcept;

// The joined angular domain of two arcs of one circle meeting at `shared`,
// in the first circle's parameter; empty when they do not follow each other
// or would span more than a full turn.
struct ArcJoin {
    double start = 0.0;
    double end = 0.0;
    bool firstLeads = true;
};
[[nodiscard]] std::optional<ArcJoin> joinArcDomains(const geometry::CircularCurve& first,
                                                    const geometry::CircularCurve& second,
                                                    const geometry::Point3& shared, double linearTolerance,
                                                    double angularTolerance);

// The vertices the scoped collinear pass restricts line and circle searches
// to on the calling thread; null when unset.
[[nodiscard]] const std::set<VertexId>* collinearVertexScope() noexcept;

// Sets the calling thread's collinear vertex scope for its lifetime and puts
// the previous one back on every exit.
class CollinearVertexScope {
public:
    explicit CollinearVertexScope(const std::set<VertexId>* vertices) noexcept;
    ~CollinearVertexScope();
    CollinearVertexScope(const CollinearVertexScope&) = delete;
    CollinearVertexScope& operator=(const CollinearVertexScope&) = delete;

private:
    const std::set<VertexId>* previous_;
};

}  // namespace morvi::topology
