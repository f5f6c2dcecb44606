#pragma once

#include <compare>

#include "document/records/document_ids.h"

namespace morvi::document {

// The pair of root identities a face is recognised by across
// republications; up-to-face limits and evaluation records compare against
// it. A new face has zero words in both.
struct FaceKey {
    FaceId rootFace;
    BodyId rootBody;

    [[nodiscard]] bool isZero() const noexcept { return rootFace == FaceId() && rootBody == BodyId(); }
    friend bool operator==(const FaceKey&, const FaceKey&) = default;
    friend auto operator<=>(const FaceKey&, const FaceKey&) = default;
};

}  // namespace morvi::document
