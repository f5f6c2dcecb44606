#include "document/regeneration/operation_references.h"

#include <variant>

#include "document/features/feature_record.h"

namespace morvi::document {

std::vector<BodyId> operationBodyReferences(const BodyOperationParameters& parameters) {
    std::vector<BodyId> bodies = parameters.sources;
    if (parameters.tool.isValid()) bodies.push_back(parameters.tool);
    return bodies;
}

std::vector<FaceId> operationFaceReferences(const BodyOperationParameters& parameters) {
    std::vector<FaceId> faces = parameters.faces;
    if (parameters.plane && parameters.plane->kind == BodyOperationPlane::Kind::face)
        faces.push_back(retagged<geometry::FaceIdTag>(parameters.plane->id));
    if (parameters.directionFace.isValid()) faces.push_back(parameters.directionFace);
    return faces;
}

std::vector<EdgeId> operationEdgeReferences(const BodyOperationParameters& parameters) {
    std::vector<EdgeId> edges;
    if (parameters.directionEdge.isValid()) edges.push_back(parameters.directionEdge);
    if (parameters.hingeEdge.isValid()) edges.push_back(parameters.hingeEdge);
    edges.insert(edges.end(), parameters.edges.begin(), parameters.edges.end());
    return edges;
}

const BodyOperationParameters* operationParameters(const FeatureRecord& feature) {
    if (const auto* operation = feature.as<BodyInstanceFeature>()) return &operation->parameters;
    if (const auto* deletion = feature.as<DeleteBodiesFeature>()) return &deletion->parameters;
    if (const auto* save = feature.as<SaveBodiesFeature>()) return &save->parameters;
    return nullptr;
}

std::vector<EdgeId> coordinateSystemEdgeReferences(const SecondaryCoordinateFeature& system) {
    std::vector<EdgeId> edges;
    for (const StraightReference* reference : {&system.firstAxis, &system.secondAxis}) {
        if (const auto* edge = std::get_if<EdgeId>(&reference->straight); edge != nullptr && edge->isValid())
            edges.push_back(*edge);
    }
    return edges;
}

}  // namespace morvi::document
