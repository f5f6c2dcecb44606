#pragma once
// A face whose boundary polygon could not be triangulated, with the edges of
// all its loops so that a caller can point at them.

#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/ids/stable_id.h"

namespace morvi::display {

class FaceTriangulationError : public std::invalid_argument {
public:
    // The message is `reason` + " for face " + the face's value word.
    FaceTriangulationError(const std::string& reason, std::uint64_t faceValue,
                           std::vector<geometry::StableId<geometry::EdgeIdTag>> edges);

    // Bound by bound, each loop in edge-use order.
    [[nodiscard]] const std::vector<geometry::StableId<geometry::EdgeIdTag>>& edges() const noexcept { return edges_; }

private:
    std::vector<geometry::StableId<geometry::EdgeIdTag>> edges_;
};

}  // namespace morvi::display
