// The custom materials file "materials.json": one compact JSON object with
// the custom materials and a format version. Built-in materials and "none"
// are never written.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <variant>

#include "core/json/parser.h"
#include "core/json/writer.h"
#include "document/materials/built_in_materials.h"
#include "document/materials/material_library.h"
#include "platform/atomic_file.h"

namespace morvi::document {

namespace materials_file_detail {
namespace {

namespace json = ai::json;

// A field of the wrong JSON type; reported with the entry's other failures.
struct MaterialFileRefusal {
    const char* code;
};

std::string readTextMember(const json::Value& entry, std::string_view key) {
    const json::Value* value = json::member(&entry, key);
    if (value == nullptr) return {};
    if (!value->isString()) throw MaterialFileRefusal{"material_file_invalid"};
    return *value->string();
}

std::optional<double> readNumberMember(const json::Value& entry, std::string_view key) {
    const json::Value* value = json::member(&entry, key);
    if (value == nullptr || value->isNull()) return std::nullopt;
    if (!value->isNumber()) throw MaterialFileRefusal{"material_file_invalid"};
    return *value->number();
}

std::string duplicateMessage(const Material& material) {
    return "Custom material " + material.name + " duplicates another material.";
}

// The ids and names taken so far: the built-in materials', then those of the
// entries accepted in this load.
struct TakenMaterialKeys {
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> names;

    TakenMaterialKeys() {
        for (const Material& material : builtInMaterials()) {
            ids.insert(material.id);
            names.insert(material.name);
        }
    }
    [[nodiscard]] bool taken(const Material& material) const {
        return ids.contains(material.id) || names.contains(material.name);
    }
    void take(const Material& material) {
        ids.insert(material.id);
        names.insert(material.name);
    }
};

// One entry of the "materials" array as a record, or the message refusing
// the file.
std::variant<Material, std::string> readEntry(const json::Value& entry, const TakenMaterialKeys& taken) {
    if (!entry.isObject()) return std::string("A custom material entry is invalid.");
    Material material;  // the defaults of a record being filled
    try {
        material.id = readTextMember(entry, "id");
        material.name = readTextMember(entry, "name");
        material.designation = readTextMember(entry, "designation");
        material.source = readTextMember(entry, "source");
        material.density = readNumberMember(entry, "density");
        material.yieldStrength = readNumberMember(entry, "yield_strength");
        material.tensileStrength = readNumberMember(entry, "tensile_strength");
        material.youngsModulus = readNumberMember(entry, "youngs_modulus");
        material.poissonRatio = readNumberMember(entry, "poisson_ratio");

        const json::Value* colour = json::member(&entry, "colour");
        if (colour == nullptr || !colour->isArray() || colour->array()->size() != 3)
            return std::string("A custom material colour is invalid.");
        const json::Array& channels = *colour->array();
        material.colour = {json::asNumber(&channels[0], -1.0), json::asNumber(&channels[1], -1.0),
                           json::asNumber(&channels[2], -1.0)};

        material.opacity = readNumberMember(entry, "opacity").value_or(1.0);
        const std::string finish = readTextMember(entry, "finish");
        if (!finish.empty()) {
            const std::optional<MaterialFinish> parsed = parseMaterialFinish(finish);
            if (!parsed) return std::string("A custom material finish is invalid.");
            material.finish = *parsed;
        }
        const std::string glow = readTextMember(entry, "glow");
        if (!glow.empty()) {
            const std::optional<MaterialGlow> parsed = parseMaterialGlow(glow);
            if (!parsed) return std::string("A custom material glow is invalid.");
            material.glow = *parsed;
        }
        material.validate();
    } catch (const MaterialFileRefusal& refusal) {
        return std::string("A custom material is invalid: ") + refusal.code;
    } catch (const std::invalid_argument& code) {
        return std::string("A custom material is invalid: ") + code.what();
    }
    if (material.id.size() < 7 || !material.id.starts_with("custom-") || material.id == noMaterial().id ||
        taken.taken(material))
        return duplicateMessage(material);
    return material;
}

json::Value optionalNumber(const std::optional<double>& value) {
    return value ? json::Value(*value) : json::Value(nullptr);
}

json::Value materialObject(const Material& material) {
    json::Array group;
    for (const std::string& name : material.group) group.emplace_back(name);
    json::Object object;
    object.emplace("colour", json::Array{material.colour.red, material.colour.green, material.colour.blue});
    object.emplace("density", optionalNumber(material.density));
    object.emplace("designation", material.designation);
    object.emplace("finish", materialFinishName(material.finish));
    object.emplace("glow", materialGlowName(material.glow));
    object.emplace("group", std::move(group));
    object.emplace("id", material.id);
    object.emplace("name", material.name);
    object.emplace("opacity", material.opacity);
    object.emplace("poisson_ratio", optionalNumber(material.poissonRatio));
    object.emplace("source", material.source);
    object.emplace("tensile_strength", optionalNumber(material.tensileStrength));
    object.emplace("yield_strength", optionalNumber(material.yieldStrength));
    object.emplace("youngs_modulus", optionalNumber(material.youngsModulus));
    return object;
}

}  // namespace
}  // namespace materials_file_detail

std::string MaterialLibrary::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return loadText(text);
}

std::string MaterialLibrary::loadText(std::string_view text) {
    using namespace materials_file_detail;
    const json::ParseResult parsed = json::parse(text);
    if (!parsed.value || !parsed.value->isObject()) return "The custom material file is not valid JSON.";
    const json::Value* list = json::member(&*parsed.value, "materials");
    if (list == nullptr || !list->isArray()) return "The custom material file has no material list.";
    std::vector<Material> loaded;
    loaded.reserve(list->array()->size());
    TakenMaterialKeys taken;
    for (const json::Value& entry : *list->array()) {
        auto read = readEntry(entry, taken);
        if (auto* message = std::get_if<std::string>(&read)) return std::move(*message);
        taken.take(std::get<Material>(read));
        loaded.push_back(std::move(std::get<Material>(read)));
    }
    custom = std::move(loaded);
    nextCustomNumber = 1;
    return {};
}

std::string MaterialLibrary::toJsonText() const {
    using namespace materials_file_detail;
    json::Array materials;
    materials.reserve(custom.size());
    for (const Material& material : custom) materials.push_back(materialObject(material));
    json::Object root;
    root.emplace("materials", std::move(materials));
    root.emplace("version", 1);
    // The fewest digits that read back exactly, so that colours set from
    // hexadecimal text and every other value survive a save and a load.
    return json::serializeShortest(json::Value(std::move(root)));
}

bool MaterialLibrary::save(const std::filesystem::path& path) const {
    std::string text;
    try {
        text = toJsonText();
        std::error_code error;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
        if (error) return false;
    } catch (const std::exception&) {
        return false;
    }
    return !platform::writeFileAtomically(path, text);
}

}  // namespace morvi::document
