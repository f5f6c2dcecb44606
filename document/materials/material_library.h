#pragma once

// The materials a person or the agent chooses from: "none", the built-in
// materials and the user's custom materials, which are edited copies kept in
// the custom materials file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document/materials/material.h"

namespace morvi::document {

struct MaterialGroupNode {
    std::string name;  // empty for the root
    std::vector<MaterialGroupNode> children;
    std::vector<const Material*> materials;  // sorted by name, byte-wise
};

class MaterialLibrary {
public:
    // Every custom material is valid, not built in, in the group "Custom",
    // with an id beginning "custom-"; ids and names are unique across "none",
    // the built-in and the custom materials.
    std::vector<Material> custom;
    // The number tried first for the next custom id.
    std::uint64_t nextCustomNumber = 1;

    // "none", the built-in materials, then the custom ones. Pointers to custom
    // materials last until the library changes.
    [[nodiscard]] std::vector<const Material*> all() const;
    [[nodiscard]] const Material* find(std::string_view id) const;
    [[nodiscard]] const Material* findByName(std::string_view name) const;
    // The base name, or the base name, a blank and the smallest number from 2
    // that no material has.
    [[nodiscard]] std::string uniqueName(const std::string& base) const;

    // Appends an editable copy of any material under the next free custom id
    // and the name "<source name> copy" made unique. Throws
    // std::invalid_argument "material_not_found" or a validation code
    // (nothing is appended, the counter stays advanced).
    Material& createCustomCopy(std::string_view id);
    // Replaces the custom material with the edited one's id, in place, as a
    // custom material. Throws "material_read_only", "material_not_found",
    // "material_name_in_use" or a validation code.
    void update(const Material& edited);
    // Throws "material_read_only" or "material_not_found" when no custom
    // material has the id.
    void remove(std::string_view id);

    // The materials but "none" by their group paths; child groups in order of
    // first appearance, each node's materials by name.
    [[nodiscard]] MaterialGroupNode groupTree() const;
    [[nodiscard]] MaterialGroupNode collectTags() const { return groupTree(); }

    // The custom materials file. loadText returns an empty text on success
    // and otherwise one message, leaving the library as it was; load returns
    // an empty text without change when the file cannot be opened. save
    // replaces the file atomically (flushed before the rename) and answers
    // whether it did.
    std::string load(const std::filesystem::path& path);
    std::string loadText(std::string_view text);
    [[nodiscard]] std::string toJsonText() const;
    bool save(const std::filesystem::path& path) const;

    friend bool operator==(const MaterialLibrary&, const MaterialLibrary&) = default;
};

}  // namespace morvi::document
