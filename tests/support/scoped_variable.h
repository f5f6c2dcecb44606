#pragma once
// An environment variable set (or removed) in the process environment map for
// one scope. Inline so that only the test programs that use it need the
// platform library.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/environment.h"

namespace morvi::test {

// Sets (or removes, with none) a variable of the process environment map and
// puts the previous value back at the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(std::string name, std::optional<std::string> value)
        : name_(std::move(name)), previous_(platform::environmentValue(name_)) {
        assign(value);
    }
    ~ScopedVariable() { assign(previous_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void assign(const std::optional<std::string>& value) const {
        if (value) {
            platform::setEnvironmentValue(name_, std::string_view(*value));
        } else {
            platform::setEnvironmentValue(name_, std::nullopt);
        }
    }

    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace morvi::test
