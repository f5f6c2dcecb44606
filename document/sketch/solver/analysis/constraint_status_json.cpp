#include "document/sketch/solver/analysis/constraint_status_json.h"

#include <optional>

#include "document/records/stable_id_json.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/solver_limits.h"

namespace morvi::document {

namespace {

using ai::json::Array;
using ai::json::Object;
using ai::json::Value;

const char* constraintStateText(SketchConstraintState state) {
    switch (state) {
        case SketchConstraintState::underConstrained:
            return "under_constrained";
        case SketchConstraintState::fullyConstrained:
            return "fully_constrained";
        case SketchConstraintState::unsatisfied:
            return "unsatisfied";
        default:
            return "unavailable";
    }
}

template <class T>
Value countOrNull(const std::optional<T>& count) {
    if (!count) return nullptr;
    return static_cast<double>(*count);
}

template <class Id>
Value idOrNull(const std::optional<Id>& id) {
    if (!id) return nullptr;
    return stableIdJson(*id);
}

Value limitsJson(const SolverLimits& limits) {
    Object object;
    object.emplace("parameters", static_cast<double>(limits.parameters));
    object.emplace("geometric_constraints", static_cast<double>(limits.relations));
    object.emplace("equations", static_cast<double>(limits.equations));
    return object;
}

}  // namespace

Value constraintAnalysisJson(const SketchConstraintAnalysis& analysis) {
    Object report;
    report.emplace("state", constraintStateText(analysis.state));
    report.emplace("diagnostic", analysis.diagnostic);
    report.emplace("local_analysis", true);
    report.emplace("parameter_count", countOrNull(analysis.parameterCount));
    report.emplace("equation_count", countOrNull(analysis.equationCount));
    report.emplace("rank", countOrNull(analysis.rank));
    report.emplace("degrees_of_freedom", countOrNull(analysis.degreesOfFreedom));
    Array relations;
    for (const SketchRelationAnalysis& relation : analysis.relations) {
        Object record;
        record.emplace("constraint", idOrNull(relation.constraint));
        record.emplace("dimension", idOrNull(relation.dimension));
        record.emplace("satisfied", relation.satisfied);
        record.emplace("locally_redundant", relation.locallyRedundant);
        record.emplace("maximum_normalized_residual", relation.maximumNormalizedResidual);
        relations.emplace_back(std::move(record));
    }
    report.emplace("relations", std::move(relations));
    Array entities;
    for (const SketchEntityId& entity : analysis.fullyConstrainedEntities) entities.push_back(stableIdJson(entity));
    report.emplace("fully_constrained_entities", std::move(entities));
    // A 3-D sketch is held to the dense limits, a planar one to the wider ones.
    report.emplace("limits", limitsJson(denseSolverLimits()));
    report.emplace("planar_solver_limits", limitsJson(solverLimitsFor(SketchFeature{})));
    return report;
}

Value constraintStatusJson(const SketchConstraintAnalysis& analysis) {
    const Value full = constraintAnalysisJson(analysis);
    Object status;
    status.emplace("state", *ai::json::member(&full, "state"));
    if (analysis.state == SketchConstraintState::unavailable) {
        status.emplace("fully_constrained", nullptr);
    } else {
        status.emplace("fully_constrained", analysis.state == SketchConstraintState::fullyConstrained);
    }
    status.emplace("degrees_of_freedom", *ai::json::member(&full, "degrees_of_freedom"));
    return status;
}

}  // namespace morvi::document
