#include "display/tessellation/face_triangulation_error.h"

#include <utility>

namespace morvi::display {

FaceTriangulationError::FaceTriangulationError(const std::string& reason, std::uint64_t faceValue,
                                               std::vector<geometry::StableId<geometry::EdgeIdTag>> edges)
    : std::invalid_argument(reason + " for face " + std::to_string(faceValue)), edges_(std::move(edges)) {}

}  // namespace morvi::display
