#pragma once

#include <concepts>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvi::ai::json {

class Value;

using Array = std::vector<Value>;
// Keys in unsigned byte order; the transparent comparator lets lookups by
// string_view go without building a key string.
using Object = std::map<std::string, Value, std::less<>>;

enum class Kind : int { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

// One JSON value. A value type: copies are deep; a moved-from value keeps its
// kind with empty content.
class Value {
public:
    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : data_(b) {}
    Value(double d) noexcept : data_(d) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T n)
    noexcept : data_(static_cast<double>(n)) {}
    Value(std::string s) noexcept : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(Array a) noexcept : data_(std::move(a)) {}
    Value(Object o) noexcept : data_(std::move(o)) {}

    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
    Value(Value&& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() = default;

    Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isBool() const noexcept { return kind() == Kind::Boolean; }
    bool isNumber() const noexcept { return kind() == Kind::Number; }
    bool isString() const noexcept { return kind() == Kind::String; }
    bool isArray() const noexcept { return kind() == Kind::Array; }
    bool isObject() const noexcept { return kind() == Kind::Object; }

    // Direct access to the content when the kind matches, else null.
    const bool* boolean() const noexcept { return std::get_if<bool>(&data_); }
    const double* number() const noexcept { return std::get_if<double>(&data_); }
    const std::string* string() const noexcept { return std::get_if<std::string>(&data_); }
    std::string* string() noexcept { return std::get_if<std::string>(&data_); }
    const Array* array() const noexcept { return std::get_if<Array>(&data_); }
    Array* array() noexcept { return std::get_if<Array>(&data_); }
    const Object* object() const noexcept { return std::get_if<Object>(&data_); }
    Object* object() noexcept { return std::get_if<Object>(&data_); }

    friend bool operator==(const Value& a, const Value& b);

private:
    void clearContent() noexcept;

    std::variant<std::monostate, bool, double, std::string, Array, Object> data_;
};

// Accessors: each takes a pointer that may be null and never throws.
bool asBool(const Value* value, bool fallback);
double asNumber(const Value* value, double fallback);
const std::string& asString(const Value* value);
const Array& asArray(const Value* value);
const Object& asObject(const Value* value);
const Value* at(const Value* value, std::size_t index);
const Value* member(const Value* value, std::string_view key);

}  // namespace morvi::ai::json
