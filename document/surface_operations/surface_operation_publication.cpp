#include "document/surface_operations/surface_operation_publication.h"

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "document/features/body_instance_evaluation.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/copy/native_body_copy.h"

namespace morvi::topology {
namespace {

constexpr std::size_t publishedBodyCopyBudget = 200'000'000;

std::size_t publishedBodyCount(std::span<const SurfaceOperationOutput> outputs) {
    std::size_t count = 0;
    for (const SurfaceOperationOutput& output : outputs) {
        if (output.result.brep) count += output.result.brep->storage.bodies.size();
    }
    return count;
}

}  // namespace

void publishSurfaceOperationOutputs(document::BodyInstanceEvaluation& result,
                                    std::span<const SurfaceOperationOutput> outputs, std::uint64_t idNamespace,
                                    const geometry::GeometryTolerance& tolerance) {
    result = document::BodyInstanceEvaluation{};
    // Counted before anything is copied: a result far over the limit would
    // otherwise be copied in full only to be refused.
    const std::size_t bodyCount = publishedBodyCount(outputs);
    if (bodyCount == 0) throw std::invalid_argument("surface_operation_empty: the operation leaves no body");
    if (bodyCount > maxPublishedBodies) {
        throw std::invalid_argument("body_operation_output_limit: a feature creates at most 256 bodies");
    }

    BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    BrepBuilder builder(idNamespace, std::move(policy), wholeBodyBrepLimits());
    const std::function<bool()> cancel = [] { return document::evaluationCancelled(); };
    std::map<document::BodyId, std::uint32_t> placementsPerSource;

    for (const SurfaceOperationOutput& output : outputs) {
        if (!output.result.brep) continue;
        // Outputs share the feature's namespace, so the same face identity can
        // stand in two outputs: each output's lineage is looked up on its own.
        std::map<FaceId, const ResultFaceSource*> lineage;
        for (const ResultFaceSource& origin : output.result.faceOrigins) lineage.try_emplace(origin.resultFace, &origin);

        for (const Body& body : output.result.brep->storage.bodies) {
            if (document::evaluationCancelled()) throw std::invalid_argument("Preview cancelled");
            const SolidUnionOperand operand{IdentityWords::of(output.source), output.result.brep, body.id,
                                            geometry::Transform3::identity()};
            NativeBodyCopy copy;
            try {
                copy = appendNativeBody(builder, operand, false, publishedBodyCopyBudget, cancel);
            } catch (const NativeBodyCopyError& error) {
                throw std::invalid_argument(error.code + ": " + error.what());
            }
            const BodyId published = builder.addBody(copy.shells, body.solid);
            result.bodies.push_back({output.source, ++placementsPerSource[output.source], published});
            for (const NativeFaceCopy& face : copy.faces) {
                const auto found = lineage.find(face.source);
                if (found == lineage.end()) continue;
                result.faceEvidence.push_back({face.face, found->second->operand, found->second->sourceFace});
            }
        }
    }

    BrepBuildResult built = builder.build();
    if (!built.brep) {
        std::string text = "surface_operation_invalid: the result is not valid";
        if (!built.report.diagnostics.empty()) text += " (" + built.report.diagnostics.front().detail + ")";
        result = document::BodyInstanceEvaluation{};
        throw std::invalid_argument(text);
    }
    result.brep = std::move(built.brep);
}

}  // namespace morvi::topology
