#pragma once

// Where the custom materials file lives and how the application reads it on
// first use without ever losing it: a file that cannot be read is set aside
// under a new name (and logged) before anything can save over it.

#include <filesystem>
#include <string>

namespace morvi::document {

class MaterialLibrary;

// "materials.json" in the data folder.
[[nodiscard]] std::filesystem::path customMaterialsFilePath();

struct CustomMaterialsLoad {
    // Empty when the file loaded or does not exist; otherwise why it failed.
    std::string message;
    // Where a file that failed to load is kept; empty when none was set aside.
    std::filesystem::path keptAs;
    // False only when a file that failed to load could not be set aside: a
    // save would then destroy the user's materials.
    bool saveAllowed = true;
};

// Loads the file when it exists. A file that fails to load (or to open)
// leaves the library with the built-in materials only, is renamed to
// "materials.unreadable-<UTC time>.json" beside it, and a warning is logged
// under the category "materials".
CustomMaterialsLoad loadCustomMaterials(MaterialLibrary& library, const std::filesystem::path& file);

}  // namespace morvi::document
