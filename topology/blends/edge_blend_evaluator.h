#pragma once

// The state of one edge blend evaluation: the body's adjacency, the request,
// the B-rep under construction and the per-edge and per-vertex records.
// It lives on the evaluating call's stack and nothing of it outlives it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "geometry/ids/identifier_generator.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/blends/edge_blend_records.h"
#include "topology/brep/brep_storage.h"

namespace morvi::topology {

class Brep;
struct EdgeBlendRequest;
struct SolidUnionOperand;

// The new B-rep of one evaluation; not the general B-rep builder: it starts
// from a copy of the operand body's tables and appends to them.
class BlendBuilder {
public:
    // Throws std::invalid_argument "ID namespace must be non-zero".
    BlendBuilder(const BodyTopology& topology, const SolidUnionOperand& operand,
                 const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace);

    const BodyTopology& topology;
    const SolidUnionOperand& operand;
    geometry::GeometryTolerance tolerance;
    std::uint64_t idNamespace;
    // Draws every new identity, one at a time in the order records are added.
    geometry::IdentifierGenerator ids;
    BrepStorage storage;
    std::map<VertexId, geometry::Point3> vertexPositions;
    // Kind 0 face, 1 edge, 2 vertex.
    std::map<std::pair<IdentityWords, std::uint8_t>, std::vector<SourceRecord>> sources;
    std::set<EdgeId> trimmedEdges;
    std::set<FaceId> rebuiltFaces;

    // Appends the edge and its curve; the curve carries its own new identity.
    // Throws std::overflow_error "ID sequence exhausted" with the tables unchanged.
    EdgeId addEdge(const geometry::AnalyticCurve& curve, const VertexId& start, const VertexId& end, bool sameSense,
                   std::vector<SourceRecord> edgeSources);
    // The record with the identity; "Missing blend edge." otherwise.
    [[nodiscard]] const Edge& findEdge(const EdgeId& edge) const;
    [[nodiscard]] Edge& edgeRecord(const EdgeId& edge);
    [[nodiscard]] VertexId edgeEnd(const EdgeId& edge) const;
    [[nodiscard]] VertexId edgeStart(const EdgeId& edge) const;
    // The curve of that identity; "Missing blend curve." otherwise.
    [[nodiscard]] const geometry::AnalyticCurve& findCurve(const CurveId& curve) const;
    [[nodiscard]] geometry::AnalyticCurve* curveRecord(const CurveId& curve);

    VertexId addVertex(const geometry::Point3& point, std::vector<SourceRecord> vertexSources);
    // A line from start to end; "edge_finish_face_vanishes" when they lie
    // within the linear tolerance.
    EdgeId addStraightEdge(const VertexId& start, const VertexId& end, std::vector<SourceRecord> edgeSources);
    // The arc of the ellipse origin + rx cos a x + ry sin a y (a circle when
    // the radii agree) between the two vertices that passes the reference
    // point's angle; "edge_finish_face_vanishes" when it has no sweep.
    EdgeId addArcEdge(const geometry::AxisPlacement3& placement, double radiusX, double radiusY,
                      const VertexId& start, const VertexId& end, const geometry::Point3& reference,
                      std::vector<SourceRecord> edgeSources);

private:
    // Table positions by identity, so that a lookup does not scan the
    // tables: refreshed from the tables whenever an entry is missing or
    // stale, since the driver and the tests fill `storage` directly.
    mutable std::map<EdgeId, std::size_t> edgePositions_;
    mutable std::map<CurveId, std::size_t> curvePositions_;
    [[nodiscard]] std::optional<std::size_t> edgePosition(const EdgeId& edge) const;
    [[nodiscard]] std::optional<std::size_t> curvePosition(const CurveId& curve) const;
};

struct EndMiss {
    EdgeId edge;
    FaceId face;
    VertexId vertex;
    double distance = 0.0;
};

class Evaluator {
public:
    // Empty tables and maps; the driver seeds the builder's storage. Throws
    // std::invalid_argument "ID namespace must be non-zero".
    Evaluator(const BodyTopology& topology, const Brep& source, const SolidUnionOperand& operand,
              const EdgeBlendRequest& request, const geometry::GeometryTolerance& tolerance,
              std::uint64_t idNamespace, std::function<bool()> cancel);

    const BodyTopology& topology;
    const Brep& source;
    const EdgeBlendRequest& request;
    geometry::GeometryTolerance tolerance;
    BlendBuilder builder;
    std::map<EdgeId, Blend> blends;
    std::map<VertexId, VertexPlan> vertexPlans;
    std::function<bool()> cancel;
    std::optional<EndMiss> endMiss;
    std::set<VertexId> mitreVertices;
    std::set<EdgeId> droppedEdges;

    // Throws BlendFailure "edge_finish_cancelled" when the callback says so.
    void checkCancelled() const;
    // gateV2, gateV3 and gateV4: the fitted blends are on.
    [[nodiscard]] bool freeformBlends() const;
    [[nodiscard]] bool gatesThroughV8() const;
    // Where that side of the blend ends on the face at the vertex.
    [[nodiscard]] geometry::Point3 sideEndPoint(const Blend& blend, int side, const FaceId& face,
                                                const VertexId& vertex) const;
};

}  // namespace morvi::topology
