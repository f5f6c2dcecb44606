#pragma once

// The services of later subsystems that the document state model calls:
// building the feature dependency graph, the input checks of regeneration,
// the external references of sketches, sketch support placements, the
// sketch regions, the sketch solver and the planar dimension measurement,
// and for value links the feature version table, the body-operation check
// and the special-curve rebuilds. The state model owns these slots; the
// subsystems that provide the services fill them once at start-up. A call
// through an empty slot throws std::logic_error naming the service.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/features/feature_kind.h"
#include "document/parameters/document_variable.h"
#include "document/records/document_ids.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/curves/curve_callbacks.h"
#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/feature_dependency_graph.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

class DocumentState;
struct BodyOperationParameters;

// The version tuple of a feature header.
struct FeatureVersionTuple {
    std::uint16_t parameterSchema = 0;
    std::uint16_t evaluatorVersion = 0;
    std::uint16_t topologyNamingVersion = 0;

    friend bool operator==(const FeatureVersionTuple&, const FeatureVersionTuple&) = default;
};

// A reference of a sketch to model geometry: an edge, or (when `edge` is
// clear) a vertex.
struct SketchExternalReference {
    bool edge = false;
    EntityId entity;

    friend bool operator==(const SketchExternalReference&, const SketchExternalReference&) = default;
};

struct StateServices {
    // Throws the graph's own texts ("feature_dependency_cycle", ...).
    std::function<FeatureDependencyGraph(const DocumentState&, bool tolerateMissingTargets)>
        buildFeatureDependencyGraph;
    // Some body, face or edge the feature takes has no producer before it.
    std::function<bool(const DocumentState&, const FeatureId&)> hasMissingInputs;
    std::function<std::vector<SketchExternalReference>(const SketchFeature&)> sketchExternalReferences;
    // Throws the support's own texts ("Sketch datum support is missing", ...).
    std::function<geometry::AxisPlacement3(const DocumentState&, const SketchSupport&)> sketchSupportPlacement;
    // Throws std::invalid_argument for curves that cannot be arranged.
    std::function<SketchRegionResult(const SketchFeature&, double linearTolerance)> sketchRegions;
    std::function<RegionKeyMatch(const SketchRegionResult&, const std::vector<std::string>&)> matchRegionKeys;
    std::function<std::optional<std::size_t>(const SketchRegionResult&, const geometry::ParameterPoint2&)>
        regionContaining;
    std::function<std::vector<geometry::ParameterPoint2>(const SketchRegion&)> regionInteriorPoints;
    std::function<std::vector<std::vector<std::size_t>>(const SketchRegionResult&, const std::vector<std::size_t>&)>
        sketchRegionGroups;
    // The sketch solver: solves the sketch's relations and dimensions in
    // place; false, with the solver's reason in *message when given, when it
    // cannot.
    std::function<bool(SketchFeature&, std::string* message)> solveSketch;
    // The planar measurement of a sketch dimension; throws its codes
    // ("invalid_dimension", "unsupported_dimension_pair", ...).
    std::function<SketchDimensionMeasurement(const SketchFeature&, const SketchDimension&, double tolerance)>
        measureSketchDimension;

    // The tuple of the kind's current row in the feature version table;
    // throws "Feature kind has no current version record".
    std::function<FeatureVersionTuple(FeatureKind)> currentFeatureVersion;
    // Throws the operation's own texts ("body_pattern_spacing_invalid: ...").
    std::function<void(FeatureKind, const BodyOperationParameters&)> checkBodyOperationParameters;
    // Rebuilds a Helical Curve sketch's curve from its definition; throws
    // "helical_curve_invalid: ..." or "helical_curve_value_invalid: ...".
    std::function<void(SketchFeature&, geometry::LengthUnit storageUnit, double tolerance)> rebuildHelicalCurve;
    // Refits every equation-driven curve whose inputs (texts, range, the
    // parameters they depend on) changed; true when one was refitted. Throws
    // the curve's message ("equation_curve_undefined: at t = ...").
    std::function<bool(SketchFeature&, const std::vector<DocumentVariable>&, geometry::LengthUnit storageUnit,
                       double tolerance, const CoordinateFrameLookup&)>
        refitEquationCurves;
};

// Replaces the installed services; the previous set stays valid for callers
// that already hold it.
void installStateServices(std::shared_ptr<const StateServices> services);

// The installed services; before anything is installed, only the ones this
// library provides itself (the sketch solver, the planar measurement, the
// Helical Curve rebuild and the equation-curve refit).
[[nodiscard]] std::shared_ptr<const StateServices> stateServices();

[[noreturn]] void throwMissingService(const char* name);

// The slot, or std::logic_error "<name> service is not installed".
template <class Slot>
const Slot& requireService(const Slot& slot, const char* name) {
    if (!slot) [[unlikely]]
        throwMissingService(name);
    return slot;
}

}  // namespace morvi::document
