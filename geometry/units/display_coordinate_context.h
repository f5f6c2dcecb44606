#pragma once

#include "geometry/primitives/transform3.h"

namespace morvi::geometry {

// Maps document space into the space the renderer draws in: scaled down by
// `scale` document units per display unit, then turned by `orientation`.
class DocumentDisplayCoordinateContext {
public:
    DocumentDisplayCoordinateContext();  // identity orientation, one display unit per metre
    DocumentDisplayCoordinateContext(const Transform3& orientation, double scale);

    [[nodiscard]] const Transform3& orientation() const noexcept { return orientation_; }
    [[nodiscard]] double scale() const noexcept { return scale_; }

    [[nodiscard]] Point3 toDisplay(const Point3& documentPoint) const;

private:
    Transform3 orientation_;
    double scale_;
};

}  // namespace morvi::geometry
