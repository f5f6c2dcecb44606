#include "core/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace morvi::ai::json {
namespace {

int clampPrecision(int precision) { return std::clamp(precision, 1, 17); }

void writeNumber(double d, std::string& out, int precision) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, precision);
    out.append(buffer, result.ptr);
}

void writeValue(const Value& value, std::string& out, int precision) {
    switch (value.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Boolean: out += *value.boolean() ? "true" : "false"; return;
    case Kind::Number: writeNumber(*value.number(), out, precision); return;
    case Kind::String: writeString(*value.string(), out); return;
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const Value& item : *value.array()) {
            if (!first) out += ',';
            first = false;
            writeValue(item, out, precision);
        }
        out += ']';
        return;
    }
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : *value.object()) {
            if (!first) out += ',';
            first = false;
            writeString(key, out);
            out += ':';
            writeValue(item, out, precision);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

void writeString(std::string_view bytes, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(bytes.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, 6);
        }
        }
    }
    out.append(bytes.data() + runStart, bytes.size() - runStart);
    out += '"';
}

void write(const Value& value, std::string& out, int precision) {
    writeValue(value, out, clampPrecision(precision));
}

std::string serialize(const Value& value, int precision) {
    std::string out;
    write(value, out, precision);
    return out;
}

std::string serialize(const Value& value) { return serialize(value, 15); }

} // namespace morvi::ai::json
