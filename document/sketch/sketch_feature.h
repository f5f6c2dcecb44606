#pragma once

// A sketch feature (alternative 2 of the feature record, kind 3): its plane
// and support, its geometry, relations, joined endpoints, dimensions and the
// provenance of generated geometry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "document/features/feature_header.h"
#include "document/records/document_ids.h"
#include "document/sketch/curves/curve_callbacks.h"
#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_provenance.h"
#include "document/sketch/sketch_references.h"
#include "document/sketch/sketch_special_curves.h"
#include "document/sketch/spatial_placement.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/units/length_unit.h"

namespace morvi::geometry {
class IdentifierGenerator;
}

namespace morvi::document {

struct SpatialEntityCurve;
struct FittedEquationCurve;
struct DocumentVariable;

struct DatumSupport {
    EntityId datum;
    friend bool operator==(const DatumSupport&, const DatumSupport&) = default;
};
struct FaceSupport {
    FaceId face;
    friend bool operator==(const FaceSupport&, const FaceSupport&) = default;
};
// The only support of a 3-D sketch.
struct CoordinateSystemSupport {
    FeatureId feature;
    friend bool operator==(const CoordinateSystemSupport&, const CoordinateSystemSupport&) = default;
};

using SketchSupport = std::variant<DatumSupport, FaceSupport, CoordinateSystemSupport>;

enum class SketchKind : std::int32_t { planar = 1, spatial = 2 };

// The stored view of a planar sketch.
struct SketchView {
    std::uint8_t mode = 0;
    std::uint8_t code = 0;  // 0 to 3
    friend bool operator==(const SketchView&, const SketchView&) = default;
};

using JoinedEndpointGroup = std::vector<SketchEndpointReference>;  // ascending, two or more

class SketchFeature {
public:
    // A planar sketch, shown, on the XY plane of a datum support; its creator
    // sets the header (kind 3, identity, name, schema) and `identifiers`.
    SketchFeature();
    SketchFeature(const SketchFeature&);
    SketchFeature(SketchFeature&&) noexcept;
    SketchFeature& operator=(const SketchFeature&);
    SketchFeature& operator=(SketchFeature&&) noexcept;
    ~SketchFeature();

    FeatureHeader header;  // its parameter schema is the sketch schema
    // The sketch's own identity ("Sketch ID"), by which profiles, paths,
    // sections and curve-chain keys name it.
    EntityId identifiers;
    bool shown = true;
    SketchKind sketchKind = SketchKind::planar;
    SketchSupport support;
    // Sketch point (x, y) is the model point origin + x xDirection + y yDirection.
    geometry::AxisPlacement3 frame;
    std::vector<SketchEntity> entities;
    std::vector<SketchConstraintEntry> constraints;
    std::vector<JoinedEndpointGroup> joinedEndpoints;
    std::vector<SpatialPlacement> spatialPlacements;  // empty in a planar sketch
    std::vector<SketchOperation> operations;
    std::vector<SketchDimension> dimensions;
    std::vector<SketchPattern> patterns;
    std::vector<SketchEquationCurve> equationCurves;
    // Present exactly when the sketch is a Helical Curve.
    std::optional<HelicalCurveParameters> helicalCurve;
    std::optional<SketchText> text;                   // present when the sketch is a Text
    std::optional<ReferenceCurveInputs> curveInputs;  // present when the sketch is a Curve
    // The plane the sketch stands on while its support cannot be resolved.
    std::optional<geometry::AxisPlacement3> fallbackPlane;
    bool unconfirmed = false;  // still on its fallback plane, awaiting confirmation
    std::optional<SketchView> view;

    [[nodiscard]] bool isSpatial() const noexcept { return sketchKind == SketchKind::spatial; }

    // The first entity with the identity, or null.
    [[nodiscard]] const SketchEntity* findEntity(const SketchEntityId& id) const;
    [[nodiscard]] SketchEntity* findEntity(const SketchEntityId& id);

    // Empties the relations, joined endpoints, dimensions, patterns, operation
    // records and equation curves and clears the Helical Curve flag: what a
    // Text or a Curve drops when it takes its geometry (defined in
    // sketch/curves/special_curve_checks.cpp).
    void dropRecordsBesideGeometry();

    // Replaces the entity's placement by the curve's frame, normal controls
    // and (lines from sketch schema 26 on) exact ends, or appends one.
    // Defined with the spatial entity curve.
    void storeSpatialPlacement(const SketchEntityId& id, SpatialEntityCurve curve);
    // Throws the first broken rule of a 3-D sketch's placements (one valid
    // placement per entity, exact line ends agreeing with their frames within
    // the tolerance, schema numbers, relations satisfied as the solver
    // judges them); a planar sketch must have none. Defined with the spatial
    // entity curve.
    void validateSpatialPlacements(double tolerance) const;
    // Gives the lines of a 3-D sketch of schema 26 or later the exact ends
    // they lack; others stay as they are. Defined with the spatial entity curve.
    void refreshSpatialLineEnds();
    // Adds Horizontal or Vertical to each listed line drawn exactly along a
    // sketch axis (within 1e-12 of its length) when the solved result has
    // fewer degrees of freedom; each line tried takes a relation identity.
    // The count added. Defined with sketch point snapping.
    std::size_t addAxisAlignmentRelations(const std::vector<SketchEntityId>& lines,
                                          geometry::IdentifierGenerator& relations);

    // Equation-driven curves (defined in sketch/curves/sketch_equation_curves.cpp).
    // Puts a fit into the sketch: the spline with the identity takes it (or
    // is appended), a 3-D sketch's placement takes the heights in the world
    // XY frame, the record is replaced or appended, the schema raised to 27.
    void storeEquationCurve(const SketchEntityId& id, SketchEquationCurve curve, FittedEquationCurve fitted,
                            bool construction);
    // Refits every curve whose input keys changed, all or nothing: on a
    // failure the sketch is as it was. True when one was refitted.
    bool refreshEquationCurves(const std::vector<DocumentVariable>& variables, geometry::LengthUnit unit,
                               double tolerance, const CoordinateFrameLookup& frames);
    // Renames inside the formulas and keeps the input keys what a new fit
    // would give, so that renaming alone refits nothing.
    void renameParameterInEquationCurves(std::string_view oldName, std::string_view newName);
    // Drops records whose entity is gone; returns how many.
    std::size_t pruneEquationCurves();
    [[nodiscard]] const SketchEquationCurve* findEquationCurve(const SketchEntityId& id) const;
    [[nodiscard]] SketchEquationCurve* findEquationCurve(const SketchEntityId& id);
    // Throws "equation_curve_...: ..." for the first inconsistency.
    void validateEquationCurves() const;

    // Helical Curves (sketch/curves/helical_curve.cpp); tolerance in the
    // document unit.
    void buildHelicalCurve(HelicalCurveParameters parameters, const SketchEntityId& id, geometry::LengthUnit unit,
                           double tolerance);
    void refreshHelicalCurve(geometry::LengthUnit unit, double tolerance);
    void validateHelicalCurve() const;

    // Text (sketch/text/sketch_text.cpp): replaces the geometry by the
    // outlines, reusing the present identities in order.
    void setText(SketchText text, const SketchEntityIdSource& newId);
    void validateText() const;

    // Curves through points (sketch/curves/curve_through_points.cpp).
    void buildCurveThroughPoints(ReferenceCurveInputs inputs, double tolerance, const SketchEntityIdSource& newId);
    void validateCurveThroughPoints() const;

    // Every member in order, exactly.
    friend bool operator==(const SketchFeature&, const SketchFeature&);
};

}  // namespace morvi::document
