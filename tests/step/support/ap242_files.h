#pragma once
// Small AP242, AP214 and AP203 files for the semantic resolution tests: the
// header with a chosen FILE_SCHEMA entry and DATA lines made from a base
// product whose pieces a test replaces.

#include <string>
#include <string_view>

namespace morvi::step::test {

// A whole file whose FILE_SCHEMA holds the one string `schemaEntry`.
[[nodiscard]] std::string fileWithSchema(std::string_view schemaEntry, std::string_view data);

inline constexpr std::string_view ap242SchemaEntry =
    "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 7 1 4 }";

// One product (#3 'P-1' 'Bracket'), its formation #4, definition #6, shape
// #7, SHAPE_DEFINITION_REPRESENTATION #8 naming representation #20 in the
// millimetre and radian context #14, holding the solid #30 with its shell
// #31. The AP214 and AP203 forms add their APPLICATION_PROTOCOL_DEFINITION
// (#9).
[[nodiscard]] std::string baseProductData();
[[nodiscard]] std::string baseAp214ProductData();
[[nodiscard]] std::string baseAp203ProductData();

// `text` with the first occurrence of `from` (which must be present)
// replaced by `to`.
[[nodiscard]] std::string replacedOnce(std::string text, std::string_view from, std::string_view to);

}  // namespace morvi::step::test
