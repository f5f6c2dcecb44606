#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_kind.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_consolidation_outcome.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/ap242/non_planar_surface.h"
#include "step/part21/part21_graph.h"
#include "topology/boolean/finishing/cylindrical_face_consolidation.h"
#include "topology/boolean/solid_boolean_types.h"

namespace morvi::application {
namespace {

bool hasSurfaceKind(const topology::Brep& brep, geometry::SurfaceKind kind) {
    return std::any_of(brep.storage.surfaces.begin(), brep.storage.surfaces.end(),
                       [&](const geometry::AnalyticSurface& surface) { return surface.kind() == kind; });
}

bool hasCurveKind(const topology::Brep& brep, geometry::CurveKind kind) {
    return std::any_of(brep.storage.curves.begin(), brep.storage.curves.end(),
                       [&](const geometry::AnalyticCurve& curve) { return curve.kind() == kind; });
}

// The first rule that applies names the profile; surfaces of revolution
// select none of their own.
std::string_view chooseImportProfile(const topology::Brep& brep, bool surfaceModel, bool anyVoids, bool anyAdvanced) {
    using geometry::SurfaceKind;
    if (!brep.storage.pCurves.empty()) {
        if (surfaceModel) return "MORVICAD_AP242_ED4_M9_SURFACE_CURVE_PCURVE_V1";
        return anyVoids ? "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_VOIDS_V1"
                        : "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1";
    }
    if (anyVoids) return "MORVICAD_AP242_ED4_M8_BREP_WITH_VOIDS_V1";
    if (hasSurfaceKind(brep, SurfaceKind::toroidal)) return "MORVICAD_AP242_ED4_M8_TOROIDAL_SOLID_V1";
    if (hasSurfaceKind(brep, SurfaceKind::spherical)) return "MORVICAD_AP242_ED4_M8_SPHERICAL_SOLID_V1";
    if (hasSurfaceKind(brep, SurfaceKind::conical)) return "MORVICAD_AP242_ED4_M8_CONICAL_SOLID_V1";
    if (hasSurfaceKind(brep, SurfaceKind::cylindrical)) return "MORVICAD_AP242_ED4_M8_CYLINDRICAL_SOLID_V1";
    if (hasSurfaceKind(brep, SurfaceKind::rationalBSpline))
        return surfaceModel ? "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_SURFACE_V1"
                            : "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_SURFACE_SOLID_V1";
    if (hasSurfaceKind(brep, SurfaceKind::bspline))
        return surfaceModel ? "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_V1"
                            : "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_SOLID_V1";
    if (hasCurveKind(brep, geometry::CurveKind::rationalBSpline))
        return surfaceModel ? "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_CURVE_V1"
                            : "MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_CURVE_SOLID_V1";
    if (hasCurveKind(brep, geometry::CurveKind::bspline))
        return surfaceModel ? "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_CURVE_V1"
                            : "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_CURVE_SOLID_V1";
    if (surfaceModel) return "MORVICAD_AP242_ED4_M8_TRIMMED_PLANAR_SURFACE_V1";
    return anyAdvanced ? "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1" : "MORVICAD_AP242_ED4_M6_FACETED_PLANAR_SOLID_V1";
}

}  // namespace

void Ap242BrepBuilder::pollConstructionCancellation() const {
    if (cancel && cancel()) throw std::runtime_error("AP242 topology construction was cancelled");
}

std::optional<topology::ShellId> Ap242BrepBuilder::readShell(const step::Part21Instance& shell, std::uint32_t isVoid,
                                                             std::uint32_t orientation,
                                                             const step::Part21Instance& tag, bool surfaceModel) {
    const step::Part21EntityRecord* record = findRecord(shell, "CLOSED_SHELL");
    if (record == nullptr && surfaceModel && isVoid == 0) record = findRecord(shell, "OPEN_SHELL");
    if (record == nullptr) return std::nullopt;
    const auto faces = referenceList(*record);
    if (!faces || faces->empty()) return std::nullopt;
    std::vector<topology::FaceId> faceIds;
    faceIds.reserve(faces->size());
    for (const step::Part21Instance* face : *faces) {
        pollConstructionCancellation();
        const std::optional<topology::FaceId> id = readFace(*face, currentItemAdvanced);
        if (!id) return std::nullopt;
        faceInstances.try_emplace(id->value(), face);
        faceIds.push_back(*id);
    }
    return builder.addShell(std::move(faceIds), stepInstanceTag(tag.id),
                            isVoid != 0 ? topology::ShellRole::inner : topology::ShellRole::outer, orientation != 0);
}

std::optional<Ap242ImportResult> Ap242BrepBuilder::readSolidModel(const step::Part21Instance* item,
                                                                  Ap242SolidModelFacts& facts) {
    const step::Part21EntityRecord* faceted = item != nullptr ? findRecord(*item, "FACETED_BREP") : nullptr;
    const step::Part21EntityRecord* manifold = item != nullptr ? findRecord(*item, "MANIFOLD_SOLID_BREP") : nullptr;
    const step::Part21EntityRecord* voids = item != nullptr ? findRecord(*item, "BREP_WITH_VOIDS") : nullptr;
    const step::Part21EntityRecord* sheet = item != nullptr ? findRecord(*item, "SHELL_BASED_SURFACE_MODEL") : nullptr;
    if (faceted == nullptr && manifold == nullptr && voids == nullptr && sheet == nullptr)
        return fail(Ap242DiagnosticCode::unsupportedEntity,
                    "supported B-reps are faceted/advanced solids and the declared shell-based surface model", item);
    facts.isSurfaceModel = sheet != nullptr;
    facts.advanced = manifold != nullptr || voids != nullptr || sheet != nullptr;
    facts.hasVoids = voids != nullptr;
    currentItemAdvanced = facts.advanced;
    const step::Part21EntityRecord* solid = manifold != nullptr ? manifold : voids != nullptr ? voids : faceted;

    const step::Part21Instance* outer = nullptr;
    if (sheet != nullptr) {
        const auto shells = referenceList(*sheet);
        if (!shells || shells->size() != 1)
            return fail(Ap242DiagnosticCode::malformedGeometry,
                        "SHELL_BASED_SURFACE_MODEL requires exactly one shell in this profile", item);
        outer = shells->front();
        if (!hasRecord(*outer, "OPEN_SHELL"))
            return fail(Ap242DiagnosticCode::malformedGeometry, "solid B-rep must reference CLOSED_SHELL", outer);
    } else {
        for (const step::Part21Value& parameter : solid->parameters) {
            const step::Part21Instance* candidate = referencedInstance(graph, parameter);
            if (candidate == nullptr || !hasRecord(*candidate, "CLOSED_SHELL")) continue;
            outer = candidate;
            break;
        }
        if (outer == nullptr)
            return fail(Ap242DiagnosticCode::malformedGeometry, "solid B-rep must reference CLOSED_SHELL", nullptr);
    }
    std::vector<topology::ShellId> shells;
    const std::optional<topology::ShellId> outerShell = readShell(*outer, 0, 1, *outer, facts.isSurfaceModel);
    if (!outerShell)
        return fail(Ap242DiagnosticCode::malformedGeometry, "CLOSED_SHELL must contain a non-empty face aggregate",
                    outer);
    shells.push_back(*outerShell);

    if (voids != nullptr) {
        const auto members = referenceList(*voids);
        if (!members || members->empty())
            return fail(Ap242DiagnosticCode::malformedGeometry, "BREP_WITH_VOIDS requires a non-empty void aggregate",
                        item);
        for (const step::Part21Instance* member : *members) {
            const step::Part21EntityRecord* oriented = findRecord(*member, "ORIENTED_CLOSED_SHELL");
            const step::Part21Instance* closed = oriented != nullptr ? lastReference(*oriented) : nullptr;
            const std::optional<bool> orientation =
                oriented != nullptr && !oriented->parameters.empty() ? booleanValue(oriented->parameters.back())
                                                                      : std::nullopt;
            if (closed == nullptr || !hasRecord(*closed, "CLOSED_SHELL") || !orientation)
                return fail(Ap242DiagnosticCode::malformedGeometry,
                            "Void must be an ORIENTED_CLOSED_SHELL over CLOSED_SHELL", member);
            const std::optional<topology::ShellId> voidShell =
                readShell(*closed, 1, *orientation ? 1 : 0, *member, facts.isSurfaceModel);
            if (!voidShell)
                return fail(Ap242DiagnosticCode::malformedGeometry,
                            "Void CLOSED_SHELL must contain a non-empty face aggregate", closed);
            shells.push_back(*voidShell);
        }
    }
    builder.addBody(std::move(shells), !facts.isSurfaceModel, stepInstanceTag(item->id));
    return std::nullopt;
}

void Ap242BrepBuilder::build(Ap242ImportResult& result) {
    try {
        const step::Part21Instance* primary = graph.find(semantic.primarySolid);
        bool anyVoids = false;
        bool anyAdvanced = false;
        bool surfaceModel = false;
        for (const std::uint64_t solidId : semantic.solids) {
            const step::Part21Instance* item = graph.find(solidId);
            Ap242SolidModelFacts facts;
            if (std::optional<Ap242ImportResult> failure = readSolidModel(item, facts)) {
                result = std::move(*failure);
                return;
            }
            if (facts.isSurfaceModel && semantic.solids.size() > 1) {
                result = fail(Ap242DiagnosticCode::unsupportedEntity,
                              "a shell-based surface model must be the only item of its representation", item);
                return;
            }
            anyVoids = anyVoids || facts.hasVoids;
            anyAdvanced = anyAdvanced || facts.advanced;
            surfaceModel = facts.isSurfaceModel;
        }

        deferredPhase = true;
        for (const DeferredPCurve& deferred : deferredPCurves) {
            pollConstructionCancellation();
            if (!readPCurves(*deferred.surfaceCurve, deferred.edge)) {
                result = fail(Ap242DiagnosticCode::malformedGeometry, "Invalid deferred surface trim",
                              deferred.surfaceCurve);
                return;
            }
        }
        if (const step::Part21Instance* refused = addPendingPCurves()) {
            result = fail(Ap242DiagnosticCode::malformedGeometry, "Invalid deferred surface trim", refused);
            return;
        }

        builder.fitCylinderDomains();
        builder.placeSeamsOnBuild = true;
        topology::BrepBuildResult built = builder.build();
        if (!built.brep) {
            std::string message = "solid B-rep candidate failed complete B-rep validation";
            const step::Part21Instance* named = primary;
            if (!built.report.diagnostics.empty()) {
                const topology::BrepDiagnostic& first = built.report.diagnostics.front();
                message += ": " + first.detail;
                const topology::BrepEntityRef& chosen =
                    first.secondary.kind == topology::BrepEntityKind::face ? first.secondary : first.primary;
                if (chosen.kind == topology::BrepEntityKind::face)
                    if (const auto face = faceInstances.find(chosen.id.second); face != faceInstances.end())
                        named = face->second;
            }
            result = fail(Ap242DiagnosticCode::malformedGeometry, std::move(message), named);
            result.validation = std::move(built.report);
            return;
        }

        std::shared_ptr<const topology::Brep> brep = built.brep;
        topology::BrepValidationReport report = std::move(built.report);
        topology::SolidUnionResult candidate;
        candidate.brep = brep;
        candidate.code = "canonical_ready";
        candidate.message = "Imported cylindrical topology";
        candidate.definitive = false;
        const topology::SolidUnionLimits unionLimits{32, 256, 256, 20000, 4000000};
        topology::SolidUnionResult consolidated = topology::consolidateCylindricalFaces(
            std::move(candidate), policy, unionLimits, cancel, topology::CylindricalMergeFlags{});
        Ap242ConsolidationOutcome settled =
            settleConsolidation(std::move(brep), std::move(report), consolidated, policy);
        if (settled.failure) {
            result = fail(Ap242DiagnosticCode::malformedGeometry,
                          "solid B-rep topology canonicalization failed: " + *settled.failure, primary);
            return;
        }
        brep = std::move(settled.brep);
        report = std::move(settled.report);

        if (anyVoids && brep->storage.pCurves.empty() && hasNonPlanarSurface(brep->storage.surfaces)) {
            result = fail(Ap242DiagnosticCode::unsupportedEntity,
                          "The Milestone 8 BREP_WITH_VOIDS profile is planar and line-bounded", primary);
            return;
        }

        Ap242ImportedModel model{std::move(semantic),
                                 ap242ImportProfile(chooseImportProfile(*brep, surfaceModel, anyVoids, anyAdvanced)),
                                 brep, report};
        result.model = std::move(model);
        result.diagnostics.clear();
        result.validation = result.model->validation;
    } catch (const std::exception& error) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, error.what(), nullptr);
        result = takeFailure();
    }
}

}  // namespace morvi::application
