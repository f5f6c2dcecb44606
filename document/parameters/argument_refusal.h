#pragma once

// The cold path of the parameter checks that refuse a value with the
// sentence the caller shows: out of line, so that <stdexcept> stays in one
// source.

#include <string>

namespace morvi::document {

// Throws std::invalid_argument carrying `message`.
[[noreturn]] void refuseArgument(const std::string& message);

}  // namespace morvi::document
