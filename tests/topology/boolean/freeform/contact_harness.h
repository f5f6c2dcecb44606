#pragma once

// Runs the freeform engine's contact stages and, in the simplest form that
// serves Booleans whose every cut comes from a contact, the steps the later
// phases take over: native edges are split at their events by the engine
// (linked edges reuse the pieces of the edge they run along), each face gets
// its boundary fragments and the contact fragments, is arranged, and its
// regions are kept by the contact decisions or, undecided, by classifying a point of
// the region against the other operands. The kept regions are assembled
// into a validated B-rep whose volume the tests compare with exact values.
// Only unions and intersections; no face-pair intersection is computed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology::testing {

// The contact stages in the driver's order, on a prepared engine.
void runFreeformContactStages(freeform_detail::Engine& engine);

// The engine's own native edge splitting (`Engine::splitNativeEdges`).
void splitEdgesForContactTest(freeform_detail::Engine& engine);

struct ContactRegionDecision {
    std::size_t face = 0;
    geometry::ParameterPoint2 witness{0.0, 0.0};
    // The contacts' answer, if any.
    std::optional<bool> contact;
    bool kept = false;
};

struct ContactBooleanOutcome {
    std::unique_ptr<freeform_detail::Engine> engine;
    std::vector<ContactRegionDecision> regions;
    // Empty when the run went through; otherwise where and why it stopped.
    std::string failure;
    std::shared_ptr<const Brep> result;
    double volume = 0.0;
};

// Prepared and taken through the contact stages under `revision`.
[[nodiscard]] std::unique_ptr<freeform_detail::Engine> contactStagedEngine(
    const std::vector<SolidUnionOperand>& operands, SolidBooleanOperation operation = SolidBooleanOperation::unite,
    std::uint32_t revision = 24, bool sheetMode = false);

// Prepared, taken through the contact stages and the face pairs (whose
// shared-cut step fills the cut list) under the calling thread's revision.
[[nodiscard]] std::unique_ptr<freeform_detail::Engine> pairStagedEngine(const std::vector<SolidUnionOperand>& operands,
                                                                        SolidUnionLimits limits = {},
                                                                        std::function<bool()> cancel = {});

// The position of the junction root `junction` joins.
[[nodiscard]] geometry::Point3 contactRootPosition(const freeform_detail::Engine& engine, std::size_t junction);
// The engine's stored curve and vertex position of that id; throw
// std::out_of_range when there is none.
[[nodiscard]] const geometry::AnalyticCurve& contactStoredCurve(const freeform_detail::Engine& engine,
                                                                const CurveId& id);
[[nodiscard]] geometry::Point3 contactVertexPosition(const freeform_detail::Engine& engine, const VertexId& id);

// The face of operand `operand` on the plane with outward normal `normal`
// at n . x = `level`.
[[nodiscard]] std::size_t contactPlanarFace(const freeform_detail::Engine& engine, std::uint64_t operand,
                                            const geometry::Vector3& normal, double level);
// The operand's first face on a cylinder (or, with `radius`, of that radius).
[[nodiscard]] std::size_t contactCylinderFace(const freeform_detail::Engine& engine, std::uint64_t operand,
                                              std::optional<double> radius = std::nullopt);
// The operand's first face on a B-spline surface.
[[nodiscard]] std::size_t contactSplineFace(const freeform_detail::Engine& engine, std::uint64_t operand);
// The point's (u, v) on a planar face's plane.
[[nodiscard]] geometry::ParameterPoint2 contactPlaneUV(const freeform_detail::Engine& engine, std::size_t face,
                                                       const geometry::Point3& point);
// The edge of the prepared B-rep with end vertices at a and b (either way)
// belonging to the operand.
[[nodiscard]] EdgeId contactEdgeBetween(const freeform_detail::Engine& engine, std::uint64_t operand,
                                        const geometry::Point3& a, const geometry::Point3& b);
// The positions of the junction roots that stand for no vertex.
[[nodiscard]] std::vector<geometry::Point3> contactCurveJunctions(const freeform_detail::Engine& engine);

[[nodiscard]] ContactBooleanOutcome runContactBoolean(const std::vector<SolidUnionOperand>& operands,
                                                      SolidBooleanOperation operation, std::uint32_t revision = 24);

}  // namespace morvi::topology::testing
