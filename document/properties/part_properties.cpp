#include "document/properties/part_properties.h"

#include <algorithm>
#include <stdexcept>

#include "document/text/scalar_text.h"

namespace morvi::document {

namespace {

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool isControl(char32_t value) { return value <= 0x1F || (value >= 0x7F && value <= 0x9F); }

std::string textProblem(const std::string& text, const char* label, std::size_t limit) {
    const std::optional<std::u32string> values = decodeScalarValues(text);
    if (!values || std::any_of(values->begin(), values->end(), isControl))
        return std::string(label) + " holds a control character or is not valid text";
    if (values->size() > limit) return std::string(label) + " has at most " + std::to_string(limit) + " characters";
    return {};
}

std::string trimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const char* partTypeKey(PartType type) noexcept { return type == PartType::boughtIn ? "bought_in" : "made"; }

const char* partTypeName(PartType type) noexcept { return type == PartType::boughtIn ? "Bought-in" : "Made"; }

std::optional<PartType> parsePartType(std::string_view text) {
    const std::string lowered = lowerAscii(text);
    if (lowered == "made") return PartType::made;
    for (const char* spelling : {"bought_in", "bought-in", "boughtin", "bought in", "bought", "standard"}) {
        if (lowered == spelling) return PartType::boughtIn;
    }
    return std::nullopt;
}

std::string DocumentPartProperties::problem() const {
    if (type != PartType::made && type != PartType::boughtIn) return "A part's type is Made or Bought-in";
    const struct {
        const std::string& text;
        const char* label;
        std::size_t limit;
    } fields[] = {{partNumber, "Part number", 64},
                  {description, "Description", 200},
                  {reference, "Reference", 120},
                  {material, "Material", 120}};
    for (const auto& field : fields) {
        std::string found = textProblem(field.text, field.label, field.limit);
        if (!found.empty()) return found;
    }
    return {};
}

void DocumentPartProperties::validate() const {
    const std::string found = problem();
    if (!found.empty()) throw std::invalid_argument("part_properties_invalid: " + found);
}

DocumentPartProperties DocumentPartProperties::trimmed() const {
    DocumentPartProperties result = *this;
    result.partNumber = trimSpaces(partNumber);
    result.description = trimSpaces(description);
    result.reference = trimSpaces(reference);
    result.material = trimSpaces(material);
    return result;
}

}  // namespace morvi::document
