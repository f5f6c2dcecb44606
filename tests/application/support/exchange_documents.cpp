#include "tests/application/support/exchange_documents.h"

#include <utility>

#include "document/dispatch/document.h"
#include "document/features/feature_record.h"
#include "geometry/ids/identifier_generator.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::application::testing {

ExchangeDocumentBuilder::ExchangeDocumentBuilder() {
    state.documentId = document::DocumentId(kExchangeNamespace, 1);
    state.revisionId = document::RevisionId(kExchangeNamespace, 2);
    document::OriginFeature origin;
    origin.header.id = document::FeatureId(kExchangeNamespace, 3);
    origin.header.kind = document::FeatureKind::origin;
    state.features.emplace_back(std::move(origin));
}

std::vector<document::BodyId> ExchangeDocumentBuilder::addFeature(std::shared_ptr<const topology::Brep> brep,
                                                                  const std::string& name,
                                                                  const geometry::Transform3& placement) {
    document::ImportedBrepFeature feature;
    feature.header.id = document::FeatureId(kExchangeNamespace, next_++);
    feature.header.kind = document::FeatureKind::importedBrep;
    feature.header.name = name;
    feature.sourceName = name + ".step";
    feature.placement = placement;
    std::vector<document::BodyId> bodies;
    for (const topology::Body& body : brep->storage.bodies) {
        document::BrepBodyRecord record;
        record.id = document::BodyId(kExchangeNamespace, next_++);
        record.producer = feature.header.id;
        record.name = name;
        record.brepBody = body.id;
        state.bodies.push_back(record);
        state.bodyDisplay[record.id] = document::BodyDisplayRecord{static_cast<std::uint32_t>(state.bodies.size()), 0};
        bodies.push_back(record.id);
    }
    feature.bodies = bodies;
    feature.brep = std::move(brep);
    state.features.emplace_back(std::move(feature));
    return bodies;
}

void ExchangeDocumentBuilder::setVisibility(const document::BodyId& body, std::uint8_t mode) {
    state.bodyDisplay[body].visibility = mode;
}

std::unique_ptr<document::Document> ExchangeDocumentBuilder::build() const {
    return std::make_unique<document::Document>(std::make_shared<const document::DocumentState>(state),
                                                geometry::IdentifierGenerator(kExchangeNamespace, 10'000),
                                                geometry::IdentifierGenerator(kExchangeNamespace + 1, 1));
}

std::shared_ptr<const topology::Brep> withSolidFlag(const topology::Brep& brep, bool solid) {
    topology::BrepStorage storage = brep.storage;
    for (topology::Body& body : storage.bodies) body.solid = solid;
    return topology::makeBrep(std::move(storage));
}

}  // namespace morvi::application::testing
