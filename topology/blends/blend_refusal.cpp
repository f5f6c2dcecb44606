#include "topology/blends/blend_refusal.h"

#include <utility>

namespace morvi::topology::edge_blend_detail {

void throwBlendFailure(std::string code, std::string message, const EdgeId& edge, const FaceId& face,
                       const VertexId& vertex, std::optional<double> suggestedSize) {
    BlendFailure failure(std::move(code), std::move(message));
    failure.edge = edge;
    failure.face = face;
    failure.vertex = vertex;
    failure.suggestedSize = suggestedSize;
    throw failure;
}

void rethrowEndFaceFailure(const EdgeId& edge, const FaceId& face, const VertexId& vertex,
                           const std::exception& error) {
    throwBlendFailure(unsupportedVertexCode,
                      std::string("The blend's end could not be built on its end face: ") + error.what(), edge, face,
                      vertex);
}

}  // namespace morvi::topology::edge_blend_detail
