#include "document/reconcile/feature_topology_verification.h"

#include <exception>

#include "document/state/document_state.h"
#include "document/state/state_services.h"

namespace morvi::document {

FeatureTopologyReport verifyFeatureTopology(const DocumentState& state) {
    const auto services = stateServices();
    FeatureTopologyReport report;
    DocumentState working = state;
    for (const FeatureRecord& record : state.features) {
        const BodyFeature* result = asBodyFeature(&record);
        if (result == nullptr || !result->brep || state.retainedSuppressions.contains(record.id())) continue;
        const StateServices::FeatureCheck* verify = nullptr;
        if (record.as<ExtrusionFeature>() != nullptr) {
            verify = &requireService(services->verifyExtrusionTopology, "Extrusion topology check");
        } else if (record.as<BodyBooleanFeature>() != nullptr) {
            verify = &requireService(services->verifyBodyBooleanTopology, "Body Boolean topology check");
        } else if (record.as<EdgeFinishFeature>() != nullptr) {
            verify = &requireService(services->verifyEdgeFinishTopology, "Edge finish topology check");
        } else {
            continue;  // imported B-reps and body operations are not verified here
        }
        ++report.verified;
        try {
            (*verify)(working, record.id());
        } catch (const std::exception& error) {
            report.failures.push_back({record.id(), record.header().name, error.what()});
        }
    }
    return report;
}

}  // namespace morvi::document
