#pragma once
// Small helpers the display tests share.

#include <exception>
#include <numbers>
#include <string>

namespace morvi::display::testing {

inline constexpr double kPi = std::numbers::pi;

// The message of what the call throws, empty when it returns.
template <class Call>
std::string errorOf(Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace morvi::display::testing
