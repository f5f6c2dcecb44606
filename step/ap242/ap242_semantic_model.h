#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_diagnostic.h"
#include "step/ap242/ap242_representation_context.h"
#include "step/ap242/ap242_representations.h"
#include "step/ap242/ap242_resolved_geometry.h"
#include "step/ap242/ap242_schema_registry.h"

namespace morvi::application {

// What semantic resolution accepted: the declared schema, the profile the
// import runs under, the one product envelope, the resolved tables (the
// envelope representation's context first) and the envelope's placement.
struct Ap242SemanticModel {
    std::string schemaName;
    std::string schemaIdentifier;
    std::uint32_t edition = 0;
    Ap242SchemaKind schemaKind = Ap242SchemaKind::ap242Edition4;
    Ap242SemanticProfile profile;

    std::uint64_t product = 0;
    std::uint64_t formation = 0;
    std::uint64_t definition = 0;
    std::uint64_t definitionShape = 0;
    std::uint64_t shapeDefinitionRepresentation = 0;
    std::uint64_t representation = 0;
    std::uint64_t primarySolid = 0;
    std::vector<std::uint64_t> solids;
    std::string productIdentifier;
    std::string productName;

    std::vector<Ap242RepresentationContext> contexts;
    std::vector<Ap242ResolvedPoint> points;
    std::vector<Ap242ResolvedDirection> directions;
    std::vector<Ap242ResolvedVector> vectors;
    std::vector<Ap242ResolvedPlacement> placements;
    std::vector<Ap242ItemDefinedTransformation> transformations;
    std::vector<Ap242RepresentationRelationship> relationships;

    std::optional<geometry::Transform3> placement;  // none without a transformed parent
};

// The model exactly when the file was accepted; the diagnostics then hold
// only severity-0 notices.
struct Ap242SemanticResolution {
    std::optional<Ap242SemanticModel> model;
    std::vector<Ap242Diagnostic> diagnostics;
};

}  // namespace morvi::application
