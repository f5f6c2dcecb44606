#pragma once
// A value that must never reach a log or a test failure message (API keys and
// other persistent user variables). Printing shows a placeholder; the text is
// reached only through reveal(), and the storage is wiped on destruction.

#include <iosfwd>
#include <string>
#include <string_view>

namespace morvi::platform {

class SecretValue {
public:
    SecretValue() = default;
    explicit SecretValue(std::string text) : text_(std::move(text)) {}
    SecretValue(const SecretValue&) = default;
    SecretValue(SecretValue&& other) noexcept;
    SecretValue& operator=(const SecretValue& other);
    SecretValue& operator=(SecretValue&& other) noexcept;
    ~SecretValue();

    const std::string& reveal() const { return text_; }
    bool empty() const { return text_.empty(); }
    bool operator==(const SecretValue& other) const { return text_ == other.text_; }

private:
    void wipe() noexcept;
    std::string text_;
};

// Writes "<hidden>", never the value.
std::ostream& operator<<(std::ostream& out, const SecretValue& value);
// Used by the test framework's value printer.
void PrintTo(const SecretValue& value, std::ostream* out);

}  // namespace morvi::platform
