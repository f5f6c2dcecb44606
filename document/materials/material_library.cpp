#include "document/materials/material_library.h"

#include <algorithm>
#include <stdexcept>

#include "document/materials/built_in_materials.h"

namespace morvi::document {

namespace {

void sortMaterialsByName(MaterialGroupNode& node) {
    std::stable_sort(node.materials.begin(), node.materials.end(),
                     [](const Material* a, const Material* b) { return a->name < b->name; });
    for (MaterialGroupNode& child : node.children) sortMaterialsByName(child);
}

}  // namespace

std::vector<const Material*> MaterialLibrary::all() const {
    std::vector<const Material*> materials;
    materials.reserve(1 + builtInMaterials().size() + custom.size());
    materials.push_back(&noMaterial());
    for (const Material& material : builtInMaterials()) materials.push_back(&material);
    for (const Material& material : custom) materials.push_back(&material);
    return materials;
}

const Material* MaterialLibrary::find(std::string_view id) const {
    if (id == noMaterial().id) return &noMaterial();
    for (const Material& material : builtInMaterials()) {
        if (material.id == id) return &material;
    }
    for (const Material& material : custom) {
        if (material.id == id) return &material;
    }
    return nullptr;
}

const Material* MaterialLibrary::findByName(std::string_view name) const {
    if (name == noMaterial().name) return &noMaterial();
    for (const Material& material : builtInMaterials()) {
        if (material.name == name) return &material;
    }
    for (const Material& material : custom) {
        if (material.name == name) return &material;
    }
    return nullptr;
}

std::string MaterialLibrary::uniqueName(const std::string& base) const {
    if (findByName(base) == nullptr) return base;
    for (std::uint64_t number = 2;; ++number) {
        std::string candidate = base + " " + std::to_string(number);
        if (findByName(candidate) == nullptr) return candidate;
    }
}

Material& MaterialLibrary::createCustomCopy(std::string_view id) {
    const Material* source = find(id);
    if (source == nullptr) throw std::invalid_argument("material_not_found");
    Material copy = *source;
    do {
        copy.id = "custom-" + std::to_string(nextCustomNumber++);
    } while (find(copy.id) != nullptr);
    copy.name = uniqueName(source->name + " copy");
    copy.group = {"Custom"};
    copy.builtIn = false;
    copy.validate();
    custom.push_back(std::move(copy));
    return custom.back();
}

void MaterialLibrary::update(const Material& edited) {
    const auto target =
        std::find_if(custom.begin(), custom.end(), [&](const Material& m) { return m.id == edited.id; });
    if (target == custom.end())
        throw std::invalid_argument(find(edited.id) != nullptr ? "material_read_only" : "material_not_found");
    Material copy = edited;
    copy.group = {"Custom"};
    copy.builtIn = false;
    copy.validate();
    const Material* named = findByName(copy.name);
    if (named != nullptr && named->id != copy.id) throw std::invalid_argument("material_name_in_use");
    *target = std::move(copy);
}

void MaterialLibrary::remove(std::string_view id) {
    const auto removed = std::erase_if(custom, [&](const Material& m) { return m.id == id; });
    if (removed == 0) throw std::invalid_argument(find(id) != nullptr ? "material_read_only" : "material_not_found");
}

MaterialGroupNode MaterialLibrary::groupTree() const {
    MaterialGroupNode root;
    for (const Material* material : all()) {
        if (material->id == noMaterial().id) continue;
        MaterialGroupNode* node = &root;
        for (const std::string& group : material->group) {
            auto child = std::find_if(node->children.begin(), node->children.end(),
                                      [&](const MaterialGroupNode& c) { return c.name == group; });
            if (child == node->children.end()) {
                node->children.push_back({group, {}, {}});
                child = node->children.end() - 1;
            }
            node = &*child;
        }
        node->materials.push_back(material);
    }
    sortMaterialsByName(root);
    return root;
}

}  // namespace morvi::document
