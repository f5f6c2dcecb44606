#include "platform/secret_value.h"

#include <ostream>
#include <string.h>

namespace morvi::platform {

SecretValue& SecretValue::operator=(const SecretValue& other) {
    if (this != &other) {
        wipe();
        text_ = other.text_;
    }
    return *this;
}

SecretValue& SecretValue::operator=(SecretValue&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        other.wipe();
    }
    return *this;
}

SecretValue::SecretValue(SecretValue&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

SecretValue::~SecretValue() { wipe(); }

void SecretValue::wipe() noexcept {
    // The whole capacity: a moved-from short string keeps its old characters in
    // the inline buffer. explicit_bzero is not optimised away before the free.
    ::explicit_bzero(text_.data(), text_.capacity());
    text_.clear();
}

std::ostream& operator<<(std::ostream& out, const SecretValue&) { return out << "<hidden>"; }

void PrintTo(const SecretValue& value, std::ostream* out) { *out << value; }

}  // namespace morvi::platform
