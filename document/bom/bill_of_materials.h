#pragma once

// The bill of materials of an assembly: its components grouped by source
// model, as a top-level list, an indented tree or a flat list of parts, with
// quantities and optionally masses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/bom/bom_source.h"

namespace morvi::document {

enum class BomMode : std::uint8_t { topLevel = 1, indented = 2, partsOnly = 3 };
enum class BomShow : std::uint8_t { all = 0, made = 1, boughtIn = 2 };
enum class BomMaterialSource : std::uint8_t { none = 0, bodies = 1, partProperties = 2 };

struct BomOptions {
    BomShow show = BomShow::all;
    bool includeMass = false;
};

// The component features from the top assembly down to one occurrence.
struct BomOccurrence {
    std::vector<FeatureId> componentPath;
    std::vector<std::string> names;

    friend bool operator==(const BomOccurrence&, const BomOccurrence&) = default;
};

struct BomItem {
    std::vector<DocumentId> documentPath;
    std::uint32_t level = 1;
    std::uint32_t kind = 48;
    std::string name;
    std::string partNumber;
    bool partNumberFromName = false;
    std::string description;
    PartType type = PartType::made;
    std::string reference;
    std::string material;
    BomMaterialSource materialFrom = BomMaterialSource::none;
    bool notCutInSection = false;
    std::uint64_t qty = 0;    // within one parent
    std::uint64_t total = 0;  // in the whole product
    std::optional<double> massKg;
    bool read = false;
    std::string code;
    std::vector<BomOccurrence> occurrences;

    friend bool operator==(const BomItem&, const BomItem&) = default;
};

struct BillOfMaterials {
    BomMode mode = BomMode::topLevel;
    std::vector<BomItem> items;
};

// Throws std::invalid_argument "bom_model_not_assembly: a bill of materials
// is an assembly's" for a source that is not an assembly and "bom_too_large:
// a bill of materials holds at most 10 000 items" past 10 000 groups or items
// (before the show filter). Nesting past 32 levels is cut off silently.
[[nodiscard]] BillOfMaterials buildBillOfMaterials(const BomSource& source, BomMode mode, const BomOptions& options);

// One item from its representative component: texts from the source's part
// properties, or the source name as part number when unread or unnumbered.
[[nodiscard]] BomItem fillBomItem(const BomComponent& representative, const BomOptions& options);

[[nodiscard]] const char* bomModeKey(BomMode mode) noexcept;   // "top_level", "indented", "parts_only"
[[nodiscard]] const char* bomModeName(BomMode mode) noexcept;  // "Top level", "Indented", "Parts only"
// After lowering A to Z only: "top_level", "top level", "top"; "indented";
// "parts_only", "parts only", "parts".
[[nodiscard]] std::optional<BomMode> parseBomMode(std::string_view text);
[[nodiscard]] const char* bomShowKey(BomShow show) noexcept;   // "all", "made", "bought_in"
[[nodiscard]] const char* bomShowName(BomShow show) noexcept;  // "All items", "Made parts", "Bought-in parts"
[[nodiscard]] std::optional<BomShow> parseBomShow(std::string_view text);
[[nodiscard]] const char* bomMaterialSourceKey(BomMaterialSource source) noexcept;

}  // namespace morvi::document
