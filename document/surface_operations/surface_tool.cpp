#include "document/surface_operations/surface_tool.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "document/features/body_operation_features.h"
#include "document/features/extrusion_parameters.h"
#include "document/features/feature_record.h"
#include "document/profiles/sketch_chains.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude.h"
#include "document/state/document_state.h"
#include "document/surface_operations/datum_plane_placement.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/bounds/native_body_bounds.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {
namespace {

constexpr std::size_t surfaceToolExtentBudget = 200'000;

template <class Tag>
bool surfaceToolReferenceSet(const geometry::StableId<Tag>& id) noexcept {
    return id.namespaceWord() != 0 && id.value() != 0;
}

BrepValidationPolicy surfaceToolPolicy(const geometry::GeometryTolerance& tolerance) {
    BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    return policy;
}

geometry::ParameterDomain surfaceToolExtent(const SolidUnionOperand& source, const geometry::Point3& origin,
                                            const geometry::Direction3& direction) {
    if (!source.brep) throw std::invalid_argument("Missing native body");
    return boundNativeBodyProjection(*source.brep, source.body, origin, direction, source.placement,
                                     surfaceToolExtentBudget, {});
}

SolidUnionOperand surfaceToolOperand(const SolidUnionOperand& source, std::shared_ptr<const Brep> brep) {
    if (brep->storage.bodies.empty()) {
        throw std::invalid_argument("surface_tool_invalid: the tool sketch must hold one chain of curves");
    }
    const BodyId body = brep->storage.bodies.front().id;
    return SolidUnionOperand{{source.identity.namespaceWord, surfaceToolOperandValue}, std::move(brep), body,
                             geometry::Transform3::identity()};
}

SolidUnionOperand planeSurfaceTool(const document::DocumentState& state, const document::EntityId& datum,
                                   const SolidUnionOperand& source, std::uint64_t idNamespace,
                                   const geometry::GeometryTolerance& tolerance) {
    const geometry::AxisPlacement3 plane = document::datumPlanePlacement(state, datum, "surface_tool_missing");
    const geometry::Point3 origin = plane.origin();
    const geometry::Direction3 xDirection = plane.xDirection();
    const geometry::Direction3 yDirection(geometry::cross(plane.axis().vector(), xDirection.vector()));

    const geometry::ParameterDomain x = surfaceToolExtent(source, origin, xDirection);
    const geometry::ParameterDomain y = surfaceToolExtent(source, origin, yDirection);
    const double mx = surfaceToolMargin(x);
    const double my = surfaceToolMargin(y);
    const std::array<std::pair<double, double>, 4> corners{
        {{x.lower - mx, y.lower - my}, {x.upper + mx, y.lower - my}, {x.upper + mx, y.upper + my}, {x.lower - mx, y.upper + my}}};

    BrepBuilder builder(idNamespace, surfaceToolPolicy(tolerance), wholeBodyBrepLimits());
    std::vector<geometry::Point3> points;
    std::vector<VertexId> vertices;
    for (const auto& [u, v] : corners) {
        // The point's constructor refuses a coordinate that overflowed.
        points.emplace_back(origin.x() + u * xDirection.x() + v * yDirection.x(),
                            origin.y() + u * xDirection.y() + v * yDirection.y(),
                            origin.z() + u * xDirection.z() + v * yDirection.z());
        vertices.push_back(builder.addVertex(points.back()));
    }
    std::vector<EdgeUseId> uses;
    for (std::size_t i = 0; i < 4; ++i) {
        const geometry::Point3& from = points[i];
        const geometry::Point3& to = points[(i + 1) % 4];
        const geometry::Vector3 span = to - from;
        const CurveId line = builder.addLine(from, geometry::Direction3(span), {0.0, span.length()});
        uses.push_back(builder.addEdgeUse(builder.addEdge(line, vertices[i], vertices[(i + 1) % 4]), true));
    }
    const FaceBoundId bound = builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true);
    const SurfaceId surface = builder.addPlane(origin, plane.axis(), xDirection);
    const FaceId face = builder.addFace(surface, {bound}, true);
    const ShellId shell = builder.addShell({face}, std::nullopt, ShellRole::outer, true);
    (void)builder.addBody({shell}, false);
    BrepBuildResult built = builder.build();
    if (!built.brep) throw std::invalid_argument("surface_tool_invalid: the plane tool is not valid");
    return surfaceToolOperand(source, std::move(built.brep));
}

const document::SketchFeature* surfaceToolSketch(const document::DocumentState& state, const document::FeatureId& id,
                                                 std::uint64_t featurePosition) {
    const std::size_t visible = static_cast<std::size_t>(
        std::min<std::uint64_t>(featurePosition, static_cast<std::uint64_t>(state.features.size())));
    for (std::size_t i = visible; i-- > 0;) {
        const document::FeatureRecord& feature = state.features[i];
        if (feature.id() != id || !state.isFeatureActive(id)) continue;
        if (const auto* sketch = std::get_if<document::SketchFeature>(&feature.value)) return sketch;
    }
    return nullptr;
}

SolidUnionOperand sketchSurfaceTool(const document::DocumentState& state, const document::FeatureId& sketchId,
                                    const SolidUnionOperand& source, std::uint64_t featurePosition,
                                    std::uint64_t idNamespace, const geometry::GeometryTolerance& tolerance) {
    const document::SketchFeature* sketch = surfaceToolSketch(state, sketchId, featurePosition);
    if (sketch == nullptr) {
        throw std::invalid_argument("surface_tool_missing: the tool sketch is unavailable before this feature");
    }
    if (sketch->sketchKind != document::SketchKind::planar) {
        throw std::invalid_argument("surface_tool_invalid: the tool sketch must be a 2D sketch");
    }
    const document::SketchChainResult chains = document::classifySketchChains(*sketch, tolerance.linear);
    if (chains.chains.size() != 1 || !chains.diagnostics.empty()) {
        throw std::invalid_argument("surface_tool_invalid: the tool sketch must hold one chain of curves");
    }
    const geometry::ParameterDomain extent = surfaceToolExtent(source, sketch->frame.origin(), sketch->frame.axis());
    const double margin = surfaceToolMargin(extent);

    document::ExtrusionParameters parameters;
    parameters.profile = {sketch->header.id, sketch->identifiers};
    parameters.profileKey = chains.chains.front().reference;
    parameters.surface = true;
    parameters.extent = document::ExtrusionExtent::twoSided;
    parameters.depth = std::max(extent.upper + margin, 1.0);
    parameters.oppositeDepth = std::max(margin - extent.lower, 1.0);
    return surfaceToolOperand(source, document::surfaceExtrude(*sketch, parameters, tolerance, idNamespace));
}

}  // namespace

double surfaceToolMargin(const geometry::ParameterDomain& extent) noexcept {
    return std::max(extent.upper - extent.lower, 1.0) * 0.2617 + 1.0;
}

SolidUnionOperand buildSurfaceTool(const document::DocumentState& state,
                                   const document::BodyOperationParameters& parameters,
                                   const SolidUnionOperand& source, std::uint64_t featurePosition,
                                   std::uint64_t idNamespace, const geometry::GeometryTolerance& tolerance) {
    if (surfaceToolReferenceSet(parameters.toolPlane)) {
        return planeSurfaceTool(state, parameters.toolPlane, source, idNamespace, tolerance);
    }
    return sketchSurfaceTool(state, parameters.toolSketch, source, featurePosition, idNamespace, tolerance);
}

}  // namespace morvi::topology
