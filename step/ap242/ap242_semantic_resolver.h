#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "step/ap242/ap242_diagnostic.h"
#include "step/ap242/ap242_representation_context.h"
#include "step/ap242/ap242_representations.h"
#include "step/ap242/ap242_resolved_geometry.h"
#include "step/ap242/ap242_schema_registry.h"
#include "step/ap242/ap242_semantic_model.h"

namespace morvi::step {
struct Part21Graph;
struct Part21Instance;
struct Part21Range;
}  // namespace morvi::step

namespace morvi::application {

// The unit instances on the current conversion path, outermost first.
using Ap242UnitVisitSet = std::vector<std::uint64_t>;

// The working state of one semantic resolution over a parsed graph, which it
// only reads. Every reader reports its own findings and returns none;
// resolved entities are memoised by instance identifier, successes only.
class Ap242SemanticResolver {
public:
    Ap242SemanticResolver(const step::Part21Graph& graph, std::function<bool()> cancel);

    // All stages in order; the model when the file is accepted. Call once:
    // the tables move into the model.
    Ap242SemanticResolution resolve();
    // The FILE_SCHEMA stage: the one declared schema, or none after a finding.
    std::optional<Ap242SchemaDeclaration> resolveSchemaDeclaration();

    void addDiagnostic(Ap242DiagnosticCode code, std::string message, const step::Part21Range& range,
                       const step::Part21Instance* instance, std::uint32_t section = 2);
    // Calls the cancel predicate on every 64th poll of the run and throws
    // std::runtime_error "AP242 semantic resolution was cancelled" when it
    // answers true.
    void pollCancellation();

    void setSchemaKind(Ap242SchemaKind kind) noexcept { schemaKind_ = kind; }
    [[nodiscard]] Ap242SchemaKind schemaKind() const noexcept { return schemaKind_; }
    [[nodiscard]] bool isGeometryOnlyProfile() const noexcept;

    // Shape representations of the whole graph, in file order.
    void collectShapeRepresentations();
    // The one product shape of the file, found directly or through AP214 links.
    std::optional<Ap242ProductEnvelope> findProductEnvelope();
    // True when no diagnostic was recorded so far.
    bool resolveRepresentationRelationships();
    // Carries the representation's coordinates into those of the topmost
    // representation it is placed in; none when no transformed parent moves it.
    std::optional<geometry::Transform3> resolvePlacementChain(std::uint64_t representationId);

    // Representation contexts and their units.
    bool resolveRepresentationContexts();
    std::optional<Ap242RepresentationContext> resolveContext(std::uint64_t contextId);
    std::optional<Ap242LengthUnit> resolveLengthUnit(std::uint64_t unitId, Ap242UnitVisitSet& visiting);
    std::optional<Ap242PlaneAngleUnit> resolvePlaneAngleUnit(std::uint64_t unitId, Ap242UnitVisitSet& visiting);
    [[nodiscard]] const Ap242RepresentationContext* contextOfRepresentation(std::uint64_t representationId) const;

    // Geometry before any B-rep, in millimetres of the given context's length unit.
    std::optional<Ap242ResolvedPoint> resolvePoint(std::uint64_t pointId, const Ap242RepresentationContext& context);
    std::optional<Ap242ResolvedDirection> resolveDirection(std::uint64_t directionId);
    std::optional<Ap242ResolvedVector> resolveVector(std::uint64_t vectorId, const Ap242RepresentationContext& context);
    std::optional<Ap242ResolvedPlacement> resolveAxisPlacement(std::uint64_t placementId,
                                                               const Ap242RepresentationContext& context);
    std::optional<Ap242ItemDefinedTransformation> resolveItemDefinedTransformation(std::uint64_t transformationId,
                                                                                   std::uint64_t representation1,
                                                                                   std::uint64_t representation2);

    [[nodiscard]] const step::Part21Graph& graph() const noexcept { return graph_; }
    [[nodiscard]] const std::vector<Ap242Diagnostic>& diagnostics() const noexcept { return diagnostics_; }
    [[nodiscard]] const std::unordered_map<std::uint64_t, Ap242ShapeRepresentation>& shapeRepresentations()
        const noexcept {
        return shapeRepresentations_;
    }
    [[nodiscard]] const std::vector<Ap242RepresentationContext>& contexts() const noexcept { return contexts_; }
    [[nodiscard]] const std::vector<Ap242ResolvedPoint>& points() const noexcept { return points_; }
    [[nodiscard]] const std::vector<Ap242ResolvedDirection>& directions() const noexcept { return directions_; }
    [[nodiscard]] const std::vector<Ap242ResolvedVector>& vectors() const noexcept { return vectors_; }
    [[nodiscard]] const std::vector<Ap242ResolvedPlacement>& placements() const noexcept { return placements_; }
    [[nodiscard]] const std::vector<Ap242ItemDefinedTransformation>& transformations() const noexcept {
        return transformations_;
    }
    [[nodiscard]] const std::vector<Ap242RepresentationRelationship>& relationships() const noexcept {
        return relationships_;
    }

private:
    const step::Part21Graph& graph_;
    std::function<bool()> cancel_;
    std::uint64_t pollCount_ = 0;
    std::vector<Ap242Diagnostic> diagnostics_;
    Ap242SchemaKind schemaKind_ = Ap242SchemaKind::ap242Edition4;
    std::unordered_map<std::uint64_t, Ap242ShapeRepresentation> shapeRepresentations_;
    std::unordered_map<std::uint64_t, Ap242LengthUnit> lengthUnits_;
    std::unordered_map<std::uint64_t, Ap242PlaneAngleUnit> planeAngleUnits_;

    std::vector<Ap242RepresentationContext> contexts_;
    std::vector<Ap242ResolvedPoint> points_;
    std::vector<Ap242ResolvedDirection> directions_;
    std::vector<Ap242ResolvedVector> vectors_;
    std::vector<Ap242ResolvedPlacement> placements_;
    std::vector<Ap242ItemDefinedTransformation> transformations_;
    std::vector<Ap242RepresentationRelationship> relationships_;
    std::unordered_map<std::uint64_t, std::size_t> contextIndex_;
    std::unordered_map<std::uint64_t, std::size_t> pointIndex_;
    std::unordered_map<std::uint64_t, std::size_t> directionIndex_;
    std::unordered_map<std::uint64_t, std::size_t> vectorIndex_;
    std::unordered_map<std::uint64_t, std::size_t> placementIndex_;
    std::unordered_map<std::uint64_t, std::size_t> transformationIndex_;
};

// A measure record (MEASURE_WITH_UNIT, then the length, plane-angle and
// uncertainty forms) as a finite value and its unit reference.
[[nodiscard]] std::optional<Ap242MeasureWithUnit> readMeasureWithUnit(const step::Part21Instance& instance);
// A non-negative length measure converted to millimetres.
[[nodiscard]] std::optional<double> readLengthMeasureMillimetres(Ap242SemanticResolver& resolver,
                                                                 const step::Part21Instance& instance);
// |a - b| <= 1e-10 x max(1, |a|, |b|).
[[nodiscard]] bool nearlyEqual(double a, double b);

}  // namespace morvi::application
