#pragma once

// The refusal every step of the edge blend numerics raises: a snake_case
// status code and a sentence for the user, with optional entities and
// numbers that locate it. The edge blend evaluator turns it into its result.

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "topology/brep/brep_ids.h"

namespace morvi::topology::edge_blend_detail {

struct BlendFailure : std::exception {
    BlendFailure(std::string failureCode, std::string failureMessage)
        : code(std::move(failureCode)), message(std::move(failureMessage)) {}

    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }

    std::string code;
    std::string message;
    EdgeId edge;
    FaceId face;
    VertexId vertex;
    // A size that would fit, when the raiser knows one.
    std::optional<double> suggestedSize;
    // The edge parameter where a fit gave up.
    std::optional<double> failedParameter;
};

[[noreturn]] void throwBlendFailure(const char* code, const char* message);

// The codes the numerics raise.
inline constexpr const char* unsupportedEdgeCode = "edge_finish_unsupported_edge";
inline constexpr const char* unsupportedVertexCode = "edge_finish_unsupported_vertex";
inline constexpr const char* faceTooSmallCode = "edge_finish_face_too_small";
inline constexpr const char* radiusExceedsCurvatureCode = "edge_finish_radius_exceeds_curvature";
inline constexpr const char* blendValidationCode = "edge_finish_validation";

}  // namespace morvi::topology::edge_blend_detail
