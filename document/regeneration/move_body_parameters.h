#pragma once

// The Move Body a committed interactive drag of one body becomes.

#include <optional>

#include "document/records/document_ids.h"

namespace morvi::geometry {
class Point3;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::document {

struct BodyOperationParameters;

// The rotation of `motion` as an angle about an axis through `centre`, and the
// translation left over; angle, centre and offset rounded to 1e-9. Empty when
// the motion does nothing.
[[nodiscard]] std::optional<BodyOperationParameters> moveBodyParametersFromTransform(const BodyId& body,
                                                                                     const geometry::Transform3& motion,
                                                                                     const geometry::Point3& centre);

}  // namespace morvi::document
