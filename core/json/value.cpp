#include "core/json/value.h"

namespace morvi::ai::json {
namespace {

const std::string& emptyString() {
    static const std::string empty;
    return empty;
}
const Array& emptyArray() {
    static const Array empty;
    return empty;
}
const Object& emptyObject() {
    static const Object empty;
    return empty;
}

}  // namespace

Value::Value(Value&& other) noexcept : data_(std::move(other.data_)) { other.clearContent(); }

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        other.clearContent();
    }
    return *this;
}

void Value::clearContent() noexcept {
    if (auto* s = std::get_if<std::string>(&data_)) s->clear();
    if (auto* a = std::get_if<Array>(&data_)) a->clear();
    if (auto* o = std::get_if<Object>(&data_)) o->clear();
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

bool asBool(const Value* value, bool fallback) {
    const bool* b = value ? value->boolean() : nullptr;
    return b ? *b : fallback;
}

double asNumber(const Value* value, double fallback) {
    const double* d = value ? value->number() : nullptr;
    return d ? *d : fallback;
}

const std::string& asString(const Value* value) {
    const std::string* s = value ? value->string() : nullptr;
    return s ? *s : emptyString();
}

const Array& asArray(const Value* value) {
    const Array* a = value ? value->array() : nullptr;
    return a ? *a : emptyArray();
}

const Object& asObject(const Value* value) {
    const Object* o = value ? value->object() : nullptr;
    return o ? *o : emptyObject();
}

const Value* at(const Value* value, std::size_t index) {
    const Array* a = value ? value->array() : nullptr;
    if (!a || index >= a->size()) return nullptr;
    return &(*a)[index];
}

const Value* member(const Value* value, std::string_view key) {
    const Object* o = value ? value->object() : nullptr;
    if (!o) return nullptr;
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

}  // namespace morvi::ai::json
