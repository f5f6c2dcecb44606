#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/analytic_recognition.h"
#include "topology/boolean/freeform/face_windows.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/merged_body_conditioning.h"
#include "topology/boolean/union_status_codes.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/face_trim_retry.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::freeform_detail {

namespace {

bool operandIdentityValid(const IdentityWords& identity) { return identity.namespaceWord != 0 && identity.value != 0; }

std::string preparationNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Every occurrence that names an edge and a p-curve must run over one
// domain on both, exactly.
void requireExactParameterisation(const Brep& brep, const FaceId& face, const NativeFaceTrims& trims) {
    for (const NativeTrimOccurrenceSource& source : trims.sources) {
        if (!source.edge.isValid() || !source.pcurve) continue;
        const Edge* edge = brep.findEdge(source.edge);
        const PCurve* pcurve = brep.findPCurve(*source.pcurve);
        const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
        if (curve == nullptr || pcurve == nullptr) continue;
        const geometry::ParameterDomain c = curve->domain();
        const geometry::ParameterDomain p = pcurve->curve.domain();
        if (c == p) continue;
        throw Failure("face_trim_parameterization",
                      "Crossing reconstruction requires one exact native edge/p-curve parameter domain (face " +
                          std::to_string(face.value()) + ", edge " + std::to_string(source.edge.value()) +
                          ", curve kind " + std::to_string(static_cast<int>(curve->kind())) + ": curve [" +
                          preparationNumber(c.lower) + ", " + preparationNumber(c.upper) + "], p-curve [" +
                          preparationNumber(p.lower) + ", " + preparationNumber(p.upper) + "])");
    }
}

const Shell& owningShell(const Brep& brep, const FaceId& face) {
    const Shell* owner = nullptr;
    for (const Shell& shell : brep.storage.shells) {
        if (std::find(shell.faces.begin(), shell.faces.end(), face) == shell.faces.end()) continue;
        if (owner != nullptr) throw Failure("union_face_ownership", "Native face belongs to multiple operand shells");
        owner = &shell;
    }
    if (owner == nullptr) throw Failure("union_face_ownership", "Native face has no owning shell");
    return *owner;
}

}  // namespace

void Engine::prepare(std::span<const SolidUnionOperand> inputs) {
    throwIfStopped();
    policy.tolerance.validate();
    const std::size_t n = inputs.size();
    if (n == 0 || n > limits.maxOperands) throw Failure("union_operand", "Invalid operand count");
    if (n >= 3 && !geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformMultiOperand))
        throw Failure("union_multi_operand_arrangement",
                      "Native crossing Boolean requires binary operands until triple-surface cut junctions are "
                      "reconstructed");

    std::vector<SolidUnionOperand> sorted(inputs.begin(), inputs.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SolidUnionOperand& a, const SolidUnionOperand& b) { return a.identity < b.identity; });

    BrepBuilder builder(identities.namespaceWord(), policy, wholeBodyBrepLimits());
    std::vector<NativeFaceCopy> faceList;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        throwIfStopped();
        const SolidUnionOperand& operand = sorted[i];
        const Body* body = operand.brep ? operand.brep->findBody(operand.body) : nullptr;
        const bool invalid = !operandIdentityValid(operand.identity) || body == nullptr ||
                             (!sheetMode && !body->solid) || (i > 0 && operand.identity == sorted[i - 1].identity) ||
                             !validateBrep(*operand.brep, policy).valid;
        if (invalid) throw Failure("union_operand", "Invalid freeform operand");
        NativeBodyCopy copy;
        try {
            copy = appendNativeBody(builder, operand, false, remainingWork(), stopCallback());
        } catch (const NativeBodyCopyError& error) {
            // The copy ran on the engine's remaining work: spending it spends
            // the engine's budget.
            if (error.code == unionBudgetCode) budgetExceeded.store(true);
            throwIfServiceStopped();
            throw;
        }
        const BodyId merged = builder.addBody(copy.shells, body->solid);
        operands.push_back({operand.identity, nullptr, merged, geometry::Transform3::identity()});
        faceList.insert(faceList.end(), copy.faces.begin(), copy.faces.end());
        for (NativeEntityCopy& entity : copy.entities) {
            ResultEntity key = FaceId(entity.id.namespaceWord, entity.id.value);
            if (entity.kind == OperandEntityKind::edge) key = EdgeId(entity.id.namespaceWord, entity.id.value);
            if (entity.kind == OperandEntityKind::vertex) key = VertexId(entity.id.namespaceWord, entity.id.value);
            nativeTopologySources.emplace(key, std::move(entity));
        }
        if (faceList.size() > limits.maxFaces) throw Failure(unionBudgetCode, "Freeform face budget exceeded");
    }

    BrepBuildResult built = builder.build();
    if (!built.brep) throw Failure("union_operand", "Placed operands failed native validation");
    brep = std::move(built.brep);
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionAnalyticRecognition))
        brep = recogniseAnalyticGeometry(*this, brep);
    mergedBrep = brep;

    BrepStorage work = brep->storage;
    alignContactPlanes(*this, work, faceList, inputs.front().identity);
    snapLineDomains(work, tolerance);
    widenCylinderDomains(work);
    brep = makeBrep(std::move(work));

    std::uint64_t largestBody = 0;
    for (const Body& body : brep->storage.bodies) largestBody = std::max(largestBody, body.id.value());
    identities = geometry::IdentifierGenerator(identities.namespaceWord(), largestBody + 1);

    for (SolidUnionOperand& operand : operands) operand.brep = brep;
    auto first = std::find_if(operands.begin(), operands.end(), [&](const SolidUnionOperand& operand) {
        return operand.identity == inputs.front().identity;
    });
    std::rotate(operands.begin(), first, first + 1);

    storage.curves = brep->storage.curves;
    storage.surfaces = brep->storage.surfaces;
    storage.vertices = brep->storage.vertices;

    const NativePCurveIndex pcurveIndex(*brep);
    const double strictTolerance = tolerance / 128.0;
    for (const NativeFaceCopy& entry : faceList) {
        throwIfStopped();
        NativeFaceTrims trims = resolveNativeFaceTrims(*brep, entry.face, itemLimit, stopCallback(), remainingWork(),
                                                       strictTolerance, 0.0, 0.0, &pcurveIndex);
        if (!trims.ready()) {
            throwIfServiceStopped();
            throw Failure(trims.code, trims.message);
        }
        requireExactParameterisation(*brep, entry.face, trims);
        const Face& face = *brep->findFace(entry.face);
        const Shell& shell = owningShell(*brep, entry.face);
        const std::optional<geometry::SurfaceParameterDomain> box = trimBox(trims);
        if (!box) throw Failure("union_trim_empty", "Missing face boundary");
        const geometry::AnalyticSurface& surface = *brep->findSurface(face.surface);
        const geometry::SurfaceParameterDomain window = faceWindow(surface, *box, sheetMode);
        const double metric = surfaceMetric(window, *this, surface);
        if (!(metric > 0.0) || !std::isfinite(metric)) throw Failure("union_metric", "Invalid native surface metric");
        const double parameterTolerance = tolerance / (metric * 128.0);
        trims = retryNativeFaceTrims(std::move(trims), *brep, entry.face, parameterTolerance, tolerance, itemLimit,
                                     stopCallback(), remainingWork(), strictTolerance);
        if (!trims.ready()) {
            throwIfServiceStopped();
            throw Failure(trims.code, trims.message);
        }
        faces.push_back(FaceData{entry.face,
                                 entry.operand,
                                 entry.source,
                                 face.surface,
                                 face.sameSense,
                                 face.sameSense == shell.outward,
                                 std::move(trims),
                                 window,
                                 parameterTolerance,
                                 {}});
    }
}

}  // namespace morvi::topology::freeform_detail
