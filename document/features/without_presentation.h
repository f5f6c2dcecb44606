#pragma once

namespace morvi::document {

class FeatureRecord;

// A copy of the record without what only changes how it is shown: an empty
// name, all three permission flags set, a sketch shown with every dimension
// label at (0, 0), a coordinate system visible. Two records that differ only
// in those compare equal through it.
[[nodiscard]] FeatureRecord withoutPresentation(const FeatureRecord& record);

}  // namespace morvi::document
