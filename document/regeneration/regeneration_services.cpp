#include "document/regeneration/regeneration_services.h"

#include "document/features/body_boolean_feature.h"
#include "document/refresh/world_points.h"
#include "document/regeneration/body_operation_checks.h"
#include "document/regeneration/boolean_lineage_gates.h"
#include "document/regeneration/body_operation_sources.h"
#include "document/regeneration/feature_version_table.h"
#include "document/regeneration/reference_roots.h"
#include "document/regeneration/seam_pruning.h"
#include "document/regeneration/vertex_publication.h"
#include "document/state/state_services.h"

namespace morvi::document {

void addRegenerationServices(StateServices& services) {
    services.currentFeatureVersion = [](FeatureKind kind) { return currentFeatureVersion(kind).version; };
    services.checkFeatureVersion = [](FeatureKind kind, const FeatureVersion& version) {
        requireFeatureVersion(kind, version);
    };
    services.checkBodyOperationParameters = checkBodyOperationParameters;
    services.canonicalBooleanParameters = [](const BodyBooleanParameters& parameters) {
        return canonicalBooleanParameters(parameters);
    };
    services.validateVertexMapping = checkVertexMappings;
    services.worldPoint = [](const DocumentState& state, const SketchSnapSource& target) {
        return worldPoint(state, target);
    };
    services.refreshDeleteBody = [](DocumentState& state, const FeatureId& feature) {
        checkDeleteBodyFeature(state, feature);
    };
    services.pruneSeamEntities = pruneSeamEntities;
    services.recordReferenceRoots = recordReferenceRoots;
    services.checkLineageNamingVersions = checkLineageNamingVersions;
    services.recordsBooleanLineage = [](const FeatureRecord& feature) { return recordsBooleanLineage(feature); };
    services.refreshSaveBodies = [](DocumentState& state, const FeatureId& feature) {
        checkSaveBodiesFeature(state, feature);
    };
}

}  // namespace morvi::document
