#pragma once

// The equation system of one solve, analysis or check: which quantities of a
// sketch are unknowns, how they are scaled, and how a parameter vector maps
// back into a sketch.

#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/solve_targets.h"

namespace morvi::document::sketch_solver {

class Problem {
public:
    // Throws "Parameter-space point must be finite" when the sketch's bounding
    // box or its centre is not finite.
    explicit Problem(const SketchFeature& sketch);
    Problem(const Problem&);
    Problem(Problem&&) noexcept;
    Problem& operator=(const Problem&);
    Problem& operator=(Problem&&) noexcept;
    ~Problem();

    SketchFeature sketch;
    // The point unknowns: canonical ends of lines and circle centres.
    std::vector<SketchEndpointReference> points;
    // The circles whose radius is an unknown.
    std::vector<SketchEntityId> circles;
    std::optional<EndpointTarget> drag;        // an endpoint pulled towards a point
    std::optional<ControlTarget> control;      // a named point pinned at a point
    std::optional<SpatialTarget> spatialDrag;  // a point of a 3-D sketch pulled towards a point
    double centreU = 0.0;                      // the centre of a planar sketch's bounding box
    double centreV = 0.0;
    double scale = 1.0;  // the length scale, at least 1
    double dragWeight = 1.0;
    // Tangency of curves that a relation holds together at a point is
    // measured by their directions there; cleared, by distances throughout.
    bool tangentAtSharedEndpoint = true;
    // Per arc and ellipse: the factor that turns its angles into unknowns.
    std::map<SketchEntityId, double> angleScales;
    std::vector<double> initialValues;

    [[nodiscard]] std::vector<double> initialParameters() const;
    // The sketch the parameter vector describes. Values equal to their initial
    // values leave the stored quantities untouched. Throws "Parameter-space
    // point must be finite" and "invalid_control_target".
    [[nodiscard]] SketchFeature sketchAt(const std::vector<double>& parameters) const;
    // The same sketch in storage the problem keeps for its evaluations, valid
    // until the next call; only geometry and curve parameters are rewritten.
    [[nodiscard]] const SketchFeature& evaluatedAt(const std::vector<double>& parameters) const;
    [[nodiscard]] double angleScale(const SketchEntityId& entity) const;

    [[nodiscard]] bool isSpatial() const noexcept { return sketch.isSpatial(); }
    // The index of the first entity with the identity, in this sketch and in
    // every sketch `sketchAt` returns.
    [[nodiscard]] std::optional<std::size_t> entityIndex(const SketchEntityId& entity) const {
        if (!table_.empty()) {
            if (entity.namespaceWord() != tableNamespace_ || entity.value() < tableFirst_ ||
                entity.value() - tableFirst_ >= table_.size())
                return std::nullopt;
            const std::int64_t index = table_[entity.value() - tableFirst_];
            if (index < 0) return std::nullopt;
            return static_cast<std::size_t>(index);
        }
        const auto found = entityIndex_.find(entity);
        if (found == entityIndex_.end()) return std::nullopt;
        return found->second;
    }
    // The first entity of this (unevaluated) sketch with the identity, or null.
    [[nodiscard]] const SketchEntity* entityOf(const SketchEntityId& id) const;
    // The first joined group holding the endpoint, or the endpoint alone.
    [[nodiscard]] std::vector<SketchEndpointReference> groupHolding(const SketchEndpointReference& endpoint) const;
    // Records whose curve parameter is an unknown, in parameter order:
    // coincident relations first, then coincidences on curves.
    [[nodiscard]] const std::vector<std::size_t>& relationParameterRecords() const noexcept {
        return relationParameterRecords_;
    }
    [[nodiscard]] const std::vector<std::size_t>& coincidenceParameterRecords() const noexcept {
        return coincidenceParameterRecords_;
    }
    // For a tangent relation record: the end of the circle or arc at which
    // its line meets it, or of the second entity where two entities meet.
    // Topology does not change with the parameters, so it is found once.
    [[nodiscard]] const std::optional<SketchEndpointReference>& sharedTangentEndpoint(std::size_t record) const;
    [[nodiscard]] const std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>>&
    meetingTangentEndpoints(std::size_t record) const;
    // For a tangent relation record: the end of a line or arc member that a
    // relation holds on the other member's curve.
    [[nodiscard]] const std::optional<SketchEndpointReference>& heldTangentEnd(std::size_t record) const;

private:
    struct PointEntry {
        std::optional<std::size_t> entity;                        // the entry's own entity
        std::vector<std::pair<std::size_t, std::uint8_t>> moved;  // every entity end of its group
    };
    struct TangentContacts {
        std::optional<SketchEndpointReference> shared;
        std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>> meeting;
        std::optional<SketchEndpointReference> held;
    };

    void indexIdentities();
    void indexEntities();
    // The smallest member of the endpoint's joined group.
    [[nodiscard]] SketchEndpointReference canonicalOf(const SketchEndpointReference& endpoint) const;
    [[nodiscard]] std::optional<geometry::ParameterPoint2> positionOf(const SketchEndpointReference& endpoint) const;
    void collectRelationParameters();
    void collectTangentContacts();
    void writeParameters(SketchFeature& copy, const std::vector<double>& x) const;
    void writePoints(SketchFeature& copy, const std::vector<double>& x, std::size_t& i) const;
    void writeEntities(SketchFeature& copy, const std::vector<double>& x, std::size_t& i) const;
    [[nodiscard]] bool unchanged(const std::vector<double>& x, std::size_t i) const {
        return i < initialValues.size() && x[i] == initialValues[i];
    }

    struct IdHash {
        std::size_t operator()(const SketchEntityId& id) const noexcept {
            return static_cast<std::size_t>(id.namespaceWord() * 0x9E3779B97F4A7C15ULL ^ id.value());
        }
    };
    std::map<SketchEndpointReference, std::size_t> groupOf_;               // endpoint -> first joined group holding it
    std::unordered_map<SketchEntityId, std::size_t, IdHash> entityIndex_;  // first occurrence
    // Identities handed out in order share a namespace and lie close
    // together; they are then found by their value in a table (-1: none).
    std::uint64_t tableNamespace_ = 0;
    std::uint64_t tableFirst_ = 0;
    std::vector<std::int64_t> table_;
    mutable std::optional<SketchFeature> evaluated_;
    std::vector<PointEntry> pointEntries_;
    std::vector<std::optional<std::size_t>> circleEntities_;
    std::vector<std::size_t> relationParameterRecords_;
    std::vector<std::size_t> coincidenceParameterRecords_;
    std::vector<TangentContacts> tangentContacts_;  // per relation record
};

// The curve a coincidence on a sketch curve holds its point on, when that
// curve's parameter is an unknown: a point, arc, ellipse or spline.
[[nodiscard]] const SketchEntity* coincidenceCurve(const Problem& problem, const SketchFeature& evaluated,
                                                   const SketchCoincidence& coincidence);

}  // namespace morvi::document::sketch_solver
