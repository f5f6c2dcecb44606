#pragma once

// What the sections of the equation builder share while they append the
// residuals of one evaluated planar sketch.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "document/sketch/sketch_entity_lookup.h"
#include "document/sketch/solver/equation_groups.h"
#include "document/sketch/solver/sketch_problem.h"

namespace morvi::document::sketch_solver {

// A plane vector in plain doubles; the residual arithmetic checks finiteness
// where a point is formed, not at every operation.
struct Vec2 {
    double u = 0.0;
    double v = 0.0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.u + b.u, a.v + b.v}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.u - b.u, a.v - b.v}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.u * s, a.v * s}; }
inline double dot(Vec2 a, Vec2 b) { return a.u * b.u + a.v * b.v; }
inline double cross(Vec2 a, Vec2 b) { return a.u * b.v - a.v * b.u; }
inline double norm(Vec2 a) { return std::hypot(a.u, a.v); }
inline Vec2 vec(const geometry::ParameterPoint2& p) { return {p.u, p.v}; }
// Throws "Parameter-space point must be finite" for a point that is not.
Vec2 finitePoint(Vec2 p);

struct Line2 {
    Vec2 start;
    Vec2 end;
    [[nodiscard]] Vec2 direction() const { return end - start; }
};

struct Circle2 {
    Vec2 centre;
    double radius = 0.0;
};

class EquationContext {
public:
    EquationContext(const Problem& problem, const SketchFeature& evaluated, std::vector<double>& residuals,
                    std::vector<SpatialEquationGroup>* groups, std::vector<EquationBlock>* blocks)
        : problem(problem),
          sketch(evaluated),
          residuals(residuals),
          groups(groups),
          blocks(blocks),
          scale(problem.scale) {}

    const Problem& problem;
    const SketchFeature& sketch;
    std::vector<double>& residuals;
    std::vector<SpatialEquationGroup>* groups;
    std::vector<EquationBlock>* blocks;
    double scale;

    [[nodiscard]] const SketchEntity* entity(const SketchEntityId& id) const {
        const std::optional<std::size_t> index = problem.entityIndex(id);
        return index ? &sketch.entities[*index] : nullptr;
    }
    [[nodiscard]] std::optional<Vec2> endpointPosition(const SketchEndpointReference& endpoint) const;
    // Finds entities of the evaluated sketch through the problem's index.
    [[nodiscard]] SketchEntityLookup lookup() const noexcept {
        return {this, [](const void* context, const SketchEntityId& id) {
                    return static_cast<const EquationContext*>(context)->entity(id);
                }};
    }

    void push(double residual) { residuals.push_back(residual); }
    // (p - q) / scale, by coordinate.
    void pair(Vec2 p, Vec2 q) {
        residuals.push_back((p.u - q.u) / scale);
        residuals.push_back((p.v - q.v) / scale);
    }

    // Groups and blocks of a record: opened before its residuals, closed
    // after them, also when it fails.
    void openRecord(std::optional<EntityId> relation, std::optional<EntityId> dimension,
                    std::optional<std::uint64_t> ownItem);
    void blockEntity(const SketchEntityId& id);
    void closeRecord();
    // A block of its own, closed at once, listing the entities.
    void appendBlock(std::initializer_list<SketchEntityId> ids);

    // Member resolution.
    [[nodiscard]] std::optional<Vec2> memberReferencePoint(const SketchSelectionReference& member) const;
    [[nodiscard]] std::optional<Vec2> memberPoint(const SketchSelectionReference& member) const;
    [[nodiscard]] std::optional<Line2> memberStraightLine(const SketchSelectionReference& member) const;
    [[nodiscard]] std::optional<Line2> memberLine(const SketchSelectionReference& member) const;
    [[nodiscard]] std::optional<Circle2> circleOf(const SketchSelectionReference& member) const;

    // Points on a curve at a curve parameter: max(0, lo - t, t - hi), then the
    // pair of p and the curve's point at t clamped into its domain.
    bool pointOnCurveAtParameter(Vec2 p, const SketchEntity& curve, double t);

private:
    std::optional<SpatialEquationGroup> pendingGroup_;
    std::optional<EquationBlock> pendingBlock_;
};

// Runs the equations of one record, pattern or dimension between the opening
// and the closing of its group and block; they are closed also when the body
// fails or throws.
template <class Body>
bool withinRecord(EquationContext& context, std::optional<EntityId> relation, std::optional<EntityId> dimension,
                  std::optional<std::uint64_t> ownItem, const Body& body) {
    context.openRecord(relation, dimension, ownItem);
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        context.closeRecord();
        throw;
    }
    context.closeRecord();
    return ok;
}

// Two splines of one degree, knot vector, control count and domain, whose
// control points can correspond one to one.
[[nodiscard]] bool sameSplineShape(const SketchSplineEntity& a, const SketchSplineEntity& b);

// The sections of the builder, in their order.
bool appendRelationResiduals(EquationContext& context, std::size_t record);
bool appendTangentResiduals(EquationContext& context, std::size_t record, const SketchConstraint& relation);
bool appendSymmetricResiduals(EquationContext& context, const SketchConstraint& relation);
bool appendPatternResiduals(EquationContext& context, const SketchPattern& pattern);
bool appendDimensionResiduals(EquationContext& context, const SketchDimension& dimension);
bool appendDragResiduals(EquationContext& context);

}  // namespace morvi::document::sketch_solver
