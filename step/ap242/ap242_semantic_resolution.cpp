#include "step/ap242/ap242_semantic_resolution.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "step/ap242/ap242_geometry_only_profiles.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

// A 2-D VECTOR belongs to the line of a parameter-space curve; nothing
// later reads it, and resolving it as 3-D would refuse a good file.
bool isPlanarVector(const step::Part21Graph& graph, const step::Part21EntityRecord& vector) {
    if (vector.parameters.size() < 2) return false;
    const step::Part21Instance* direction = referencedInstance(graph, vector.parameters[1]);
    const step::Part21EntityRecord* record = direction != nullptr ? findRecord(*direction, "DIRECTION") : nullptr;
    if (record == nullptr || record->parameters.empty() || record->parameters.size() > 2) return false;
    const step::Part21Value& ratios = record->parameters.back();
    return ratios.isAggregate() && ratios.asAggregate().elements.size() != 3;
}

}  // namespace

Ap242SemanticResolution resolveAp242Semantics(const step::Part21Graph& graph, const std::function<bool()>& cancel) {
    Ap242SemanticResolver resolver(graph, cancel);
    return resolver.resolve();
}

Ap242SemanticResolution Ap242SemanticResolver::resolve() {
    const auto refuse = [&] { return Ap242SemanticResolution{std::nullopt, std::move(diagnostics_)}; };

    const std::optional<Ap242SchemaDeclaration> declaration = resolveSchemaDeclaration();
    if (!declaration) return refuse();
    schemaKind_ = declaration->kind;

    collectShapeRepresentations();
    std::optional<Ap242ProductEnvelope> envelope = findProductEnvelope();
    if (!envelope) return refuse();
    if (!resolveRepresentationContexts()) return refuse();
    if (!resolveRepresentationRelationships()) return refuse();

    if (const Ap242RepresentationContext* found = contextOfRepresentation(envelope->representation)) {
        // Vectors add no contexts, so a copy keeps the context stable.
        const Ap242RepresentationContext context = *found;
        for (const step::Part21DataSection& section : graph_.dataSections) {
            for (const step::Part21Instance& instance : section.instances) {
                pollCancellation();
                const step::Part21EntityRecord* vector = findRecord(instance, "VECTOR");
                if (vector == nullptr || isPlanarVector(graph_, *vector)) continue;
                (void)resolveVector(instance.id, context);
            }
        }
    }
    std::optional<geometry::Transform3> placement = resolvePlacementChain(envelope->representation);
    if (!diagnostics_.empty()) return refuse();

    std::vector<Ap242Diagnostic> profileFindings;
    if (schemaKind_ == Ap242SchemaKind::ap214) profileFindings = checkAp214GeometryOnlyProfile(graph_);
    if (schemaKind_ == Ap242SchemaKind::ap203) profileFindings = checkAp203GeometryOnlyProfile(graph_);
    const bool profileRefuses = std::any_of(profileFindings.begin(), profileFindings.end(),
                                            [](const Ap242Diagnostic& d) { return d.severity == 1; });
    diagnostics_.insert(diagnostics_.end(), std::make_move_iterator(profileFindings.begin()),
                        std::make_move_iterator(profileFindings.end()));
    if (profileRefuses) return refuse();

    if (const Ap242RepresentationContext* context = contextOfRepresentation(envelope->representation)) {
        const auto position = static_cast<std::size_t>(context - contexts_.data());
        if (position != 0) {
            std::swap(contexts_[0], contexts_[position]);
            contextIndex_[contexts_[0].contextId] = 0;
            contextIndex_[contexts_[position].contextId] = position;
        }
    }

    Ap242SemanticModel model;
    model.schemaName = declaration->schemaName;
    model.schemaIdentifier = declaration->schemaIdentifier;
    model.edition = declaration->edition;
    model.schemaKind = declaration->kind;
    model.profile = ap242ProfileFor(declaration->kind, declaration->edition);
    model.product = envelope->product;
    model.formation = envelope->formation;
    model.definition = envelope->definition;
    model.definitionShape = envelope->definitionShape;
    model.shapeDefinitionRepresentation = envelope->shapeDefinitionRepresentation;
    model.representation = envelope->representation;
    model.primarySolid = envelope->primarySolid;
    model.solids = std::move(envelope->solids);
    model.productIdentifier = std::move(envelope->productIdentifier);
    model.productName = std::move(envelope->productName);
    model.contexts = std::move(contexts_);
    model.points = std::move(points_);
    model.directions = std::move(directions_);
    model.vectors = std::move(vectors_);
    model.placements = std::move(placements_);
    model.transformations = std::move(transformations_);
    model.relationships = std::move(relationships_);
    model.placement = placement;
    return Ap242SemanticResolution{std::move(model), std::move(diagnostics_)};
}

}  // namespace morvi::application
