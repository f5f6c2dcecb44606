#include "topology/blends/evaluate_edge_blend.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <locale>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_assembly.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_blend_preparation.h"
#include "topology/blends/freeform_choice.h"
#include "topology/blends/single_body_brep.h"
#include "topology/blends/tangent_chains.h"
#include "topology/blends/vertex_plans.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

constexpr double largestBlendSize = 100000.0;

[[noreturn]] void refuseRequest(const char* code, const char* message) {
    edge_blend_detail::throwBlendFailure(code, message, {}, {}, {});
}

void checkBlendRequest(const EdgeBlendRequest& request, double linearTolerance) {
    const auto sizeFits = [&](double size) {
        return std::isfinite(size) && size > linearTolerance && size <= largestBlendSize;
    };
    if (!sizeFits(request.size))
        refuseRequest(edge_blend_detail::sizeInvalidCode, "Enter a size greater than the modelling tolerance.");
    if (request.endRadius) {
        if (request.kind != EdgeBlendKind::Fillet || !sizeFits(*request.endRadius))
            refuseRequest(edge_blend_detail::sizeInvalidCode, "Enter radii greater than the modelling tolerance.");
        if (!(request.gateV2 && request.gateV3 && request.gateV4))
            refuseRequest(edge_blend_detail::unsupportedEdgeCode,
                          "A variable-radius fillet needs the freeform blends.");
    }
    if (request.chamferAngle) {
        const double angle = *request.chamferAngle;
        if (request.kind != EdgeBlendKind::Chamfer || !std::isfinite(angle) || angle <= 0.0 ||
            angle >= std::numbers::pi)
            refuseRequest(edge_blend_detail::sizeInvalidCode, "Enter a chamfer angle between 0 and 180 degrees.");
    }
    if (request.edges.empty()) refuseRequest(edge_blend_detail::unsupportedEdgeCode, "Select at least one edge.");
}

std::set<EdgeId> blendedEdgeSet(const Brep& source, const BodyTopology& topology, const EdgeBlendRequest& request,
                                const geometry::GeometryTolerance& tolerance) {
    std::set<EdgeId> edges;
    for (const EdgeId& picked : request.edges) {
        std::vector<EdgeId> run;
        if (request.tangentChain)
            run = tangentChainOf(source, picked, tolerance, request.gateV2, request.gateV3, request.gateV4,
                                 request.gateV13);
        else if (topology.edgeUses.contains(picked))
            run = splitEdgeRun(topology, picked, tolerance);
        else
            run = {picked};
        edges.insert(run.begin(), run.end());
    }
    return edges;
}

void seedBuilder(Evaluator& evaluator) {
    evaluator.builder.storage = evaluator.source.storage;
    for (const Vertex& vertex : evaluator.source.storage.vertices)
        evaluator.builder.vertexPositions.emplace(vertex.id, vertex.position);
}

EdgeBlendResult failedEdgeBlend(std::string code, std::string message, const EdgeId& edge = {},
                                const FaceId& face = {}, const VertexId& vertex = {},
                                std::optional<double> suggestedSize = std::nullopt) {
    EdgeBlendResult result;
    result.failure = EdgeBlendFailure{std::move(code), std::move(message), edge, face, vertex, suggestedSize};
    return result;
}

EdgeBlendResult evaluateCheckedEdgeBlend(const SolidUnionOperand& operand, const EdgeBlendRequest& request,
                                         std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                         std::function<bool()> cancel) {
    if (operand.brep == nullptr)
        refuseRequest(edge_blend_detail::unsupportedEdgeCode, "The target body is not available.");
    const std::shared_ptr<const Brep> source = singleBodyBrep(*operand.brep, operand.body);
    if (source == nullptr) refuseRequest(edge_blend_detail::unsupportedEdgeCode, "The target body is not available.");
    const geometry::GeometryTolerance& tolerance = policy.tolerance;
    checkBlendRequest(request, tolerance.linear);

    const BodyTopology topology = buildBodyTopology(*source, operand.body);
    const std::set<EdgeId> edgeSet = blendedEdgeSet(*source, topology, request, tolerance);
    Evaluator evaluator(topology, *source, operand, request, tolerance, idNamespace, std::move(cancel));
    seedBuilder(evaluator);

    std::map<EdgeId, EdgeSupport> supports;
    const bool freeformAllowed = request.gateV2 && request.gateV3;
    for (const EdgeId& edge : edgeSet) {
        evaluator.checkCancelled();
        supports.emplace(edge, inspectBlendEdge(topology, edge, tolerance, request.gateV2, freeformAllowed,
                                                freeformAllowed && request.gateV4));
    }
    const FreeformChoice choice = chooseFreeformBlends(request, topology, *source, tolerance, edgeSet, supports);

    // Freeform chains are fitted as one surface; that fitting is not part of
    // this build, so their first edge refuses them as a single edge would.
    for (const TangentChain& chain : choice.chains)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                             "This edge needs a freeform blend, which is not available yet.",
                                             chain.edges.front(), {}, {});

    EdgeBlendPreparation preparation;
    preparation.fillet = request.kind == EdgeBlendKind::Fillet;
    preparation.size = request.size;
    preparation.tolerance = tolerance;
    preparation.chamferAngle = request.chamferAngle;
    preparation.freeformBlends = evaluator.freeformBlends();
    preparation.extendFirst = request.gateV12Fillet;
    preparation.endRadius = request.endRadius;
    preparation.gateV15d = request.gateV15d;
    for (const auto& [edge, support] : supports) {
        preparation.distanceOnSide1 = choice.distanceOnSide1(support);
        evaluator.blends.emplace(edge, prepareEdgeBlend(*source, support, preparation));
    }

    std::set<VertexId> endVertices;
    for (const auto& [edge, blend] : evaluator.blends) {
        endVertices.insert(blend.entity->start);
        endVertices.insert(blend.entity->end);
    }
    for (const VertexId& vertex : endVertices) {
        evaluator.checkCancelled();
        planVertex(evaluator, vertex);
    }
    BlendAssembly(evaluator).run();
    return finishEdgeBlend(evaluator, policy, edgeSet);
}

std::string blendNumberText(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

void diagnoseInvalidBlend(const Evaluator& evaluator, const BrepValidationReport& report) {
    const BrepDiagnostic* first = report.diagnostics.empty() ? nullptr : &report.diagnostics.front();
    if (first != nullptr && first->stage == 4)
        // Which edge a blend crosses, and the size that would clear it, is
        // not measured yet; the sentence still tells the user what to change.
        refuseRequest(edge_blend_detail::faceTooSmallCode, "The blend crosses other edges of a face; reduce the size.");
    if (evaluator.endMiss) {
        const EndMiss& miss = *evaluator.endMiss;
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                             "The fillet ends on a face that misses the circle's axis by " +
                                                 blendNumberText(miss.distance) +
                                                 " mm, so its end cannot be built exactly. A chamfer can end there.",
                                             miss.edge, miss.face, miss.vertex);
    }
    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode,
                                         "The blended result is not a valid solid: " +
                                             (first == nullptr ? std::string() : first->detail),
                                         {}, {}, {});
}

template <class Id>
void recordProvenance(EdgeBlendResult& result, const Evaluator& evaluator, const Id& id, std::uint8_t kind,
                      bool fromOperand, bool unchanged) {
    const BlendBuilder& builder = evaluator.builder;
    EntityProvenance provenance{ResultEntity(id), {}, true, false};
    if (fromOperand) {
        provenance.sources.push_back(EntitySource{builder.operand.identity, ResultEntity(id)});
        provenance.inherited = unchanged;
    } else {
        std::vector<SourceRecord> sources = builder.sources.at({IdentityWords::of(id), kind});
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        provenance.sources = std::move(sources);
    }
    result.entityProvenance.push_back(std::move(provenance));
}

}  // namespace

EdgeBlendResult finishEdgeBlend(Evaluator& evaluator, const BrepValidationPolicy& policy,
                                const std::set<EdgeId>& blendedEdges) {
    evaluator.checkCancelled();
    const std::shared_ptr<const Brep> brep = makeBrep(std::move(evaluator.builder.storage));
    BrepValidationPolicy validation = policy;
    validation.pcurveChordAllowance = evaluator.request.gateV11a;
    const BrepValidationReport report = validateBrep(*brep, validation);
    if (!report.valid) diagnoseInvalidBlend(evaluator, report);

    const BodyTopology& topology = evaluator.topology;
    const IdentityWords& operand = evaluator.builder.operand.identity;
    EdgeBlendResult result;
    result.brep = brep;
    result.code = "edge_blend";
    for (const FaceId& face : topology.faces) result.operandSources.push_back({operand, ResultEntity(face)});
    for (const auto& [edge, uses] : topology.edgeUses) result.operandSources.push_back({operand, ResultEntity(edge)});
    for (const auto& [vertex, edges] : topology.vertexEdges)
        result.operandSources.push_back({operand, ResultEntity(vertex)});
    std::sort(result.operandSources.begin(), result.operandSources.end());

    const Brep& source = evaluator.source;
    for (const Face& face : brep->storage.faces) {
        const bool fromOperand = source.findFace(face.id) != nullptr;
        recordProvenance(result, evaluator, face.id, 0, fromOperand,
                         !evaluator.builder.rebuiltFaces.contains(face.id));
        if (fromOperand) result.faceSources.push_back({face.id, operand, face.id});
    }
    for (const Edge& edge : brep->storage.edges)
        recordProvenance(result, evaluator, edge.id, 1, source.findEdge(edge.id) != nullptr,
                         !evaluator.builder.trimmedEdges.contains(edge.id));
    for (const Vertex& vertex : brep->storage.vertices)
        recordProvenance(result, evaluator, vertex.id, 2, source.findVertex(vertex.id) != nullptr, true);
    result.definitive = true;
    result.blendedEdges.assign(blendedEdges.begin(), blendedEdges.end());
    return result;
}

EdgeBlendResult evaluateEdgeBlend(const SolidUnionOperand& operand, const EdgeBlendRequest& request,
                                  std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                  std::function<bool()> cancel) {
    // The kernel services read these for the run; the scopes put the
    // caller's values back on every exit.
    const KernelFlagScope spanSearch = makeRevisionFlag15aScope(request.gateV9d);
    const KernelFlagScope flag15b = makeRevisionFlag15bScope(request.gateV9f);
    const KernelFlagScope flag15c = makeRevisionFlag15cScope(request.gateV9f);
    try {
        return evaluateCheckedEdgeBlend(operand, request, idNamespace, policy, std::move(cancel));
    } catch (const edge_blend_detail::BlendFailure& failure) {
        return failedEdgeBlend(failure.code, failure.message, failure.edge, failure.face, failure.vertex,
                               failure.suggestedSize);
    } catch (const std::exception& error) {
        return failedEdgeBlend(edge_blend_detail::blendValidationCode,
                               std::string("The blend could not be built: ") + error.what());
    }
}

}  // namespace morvi::topology
