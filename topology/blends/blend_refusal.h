#pragma once

// Refusals that name the entities they concern; every edge blend stage
// raises its own through here.

#include <optional>
#include <string>

#include "topology/blends/blend_failure.h"

namespace morvi::topology::edge_blend_detail {

[[noreturn]] void throwBlendFailure(std::string code, std::string message, const EdgeId& edge, const FaceId& face,
                                    const VertexId& vertex, std::optional<double> suggestedSize = std::nullopt);

// The end face of a blend could not take the end: the error's text after a
// fixed lead, as "edge_finish_unsupported_vertex".
[[noreturn]] void rethrowEndFaceFailure(const EdgeId& edge, const FaceId& face, const VertexId& vertex,
                                        const std::exception& error);

inline constexpr const char* sizeInvalidCode = "edge_finish_size_invalid";
inline constexpr const char* cancelledCode = "edge_finish_cancelled";
inline constexpr const char* faceVanishesCode = "edge_finish_face_vanishes";
inline constexpr const char* blendsOverlapCode = "edge_finish_blends_overlap";

}  // namespace morvi::topology::edge_blend_detail
