#pragma once

// The equation system of one solve, analysis or check: which quantities of a
// sketch are unknowns, how they are scaled, and how a parameter vector maps
// back into a sketch.

#include <cstddef>
#include <map>
#include <optional>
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
    std::optional<EndpointTarget> drag;      // an endpoint pulled towards a point
    std::optional<ControlTarget> control;    // a named point pinned at a point
    std::optional<SpatialTarget> spatialDrag;  // a point of a 3-D sketch pulled towards a point
    double centreU = 0.0;  // the centre of a planar sketch's bounding box
    double centreV = 0.0;
    double scale = 1.0;  // the length scale, at least 1
    double dragWeight = 1.0;
    // A line tangent to a circle or arc is measured at the endpoint they share.
    bool tangentAtSharedEndpoint = true;
    // Per arc and ellipse: the factor that turns its angles into unknowns.
    std::map<SketchEntityId, double> angleScales;
    std::vector<double> initialValues;

    [[nodiscard]] std::vector<double> initialParameters() const;
    // The sketch the parameter vector describes. Values equal to their initial
    // values leave the stored quantities untouched. Throws "Parameter-space
    // point must be finite" and "invalid_control_target".
    [[nodiscard]] SketchFeature sketchAt(const std::vector<double>& parameters) const;
    [[nodiscard]] double angleScale(const SketchEntityId& entity) const;

    [[nodiscard]] bool isSpatial() const noexcept { return sketch.isSpatial(); }
    // The index of the first entity with the identity, in this sketch and in
    // every sketch `sketchAt` returns.
    [[nodiscard]] std::optional<std::size_t> entityIndex(const SketchEntityId& entity) const;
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

private:
    struct PointEntry {
        std::optional<std::size_t> entity;  // the entry's own entity
        std::vector<std::pair<std::size_t, std::uint8_t>> moved;  // every entity end of its group
    };
    struct TangentContacts {
        std::optional<SketchEndpointReference> shared;
        std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>> meeting;
    };

    void indexEntities();
    void collectRelationParameters();
    void collectTangentContacts();
    void writePoints(SketchFeature& copy, const std::vector<double>& x, std::size_t& i) const;
    void writeEntities(SketchFeature& copy, const std::vector<double>& x, std::size_t& i) const;
    [[nodiscard]] bool unchanged(const std::vector<double>& x, std::size_t i) const {
        return i < initialValues.size() && x[i] == initialValues[i];
    }

    std::vector<std::pair<SketchEntityId, std::size_t>> entityIndex_;  // sorted, first occurrence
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
