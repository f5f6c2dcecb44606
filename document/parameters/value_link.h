#pragma once

#include <cstdint>
#include <string>

namespace morvi::document {

// Names a linkable value of a feature; slot 50 is a sketch dimension.
using ValueSlot = std::int16_t;

// Ties one value of a feature to an expression of the parameters.
struct ValueLink {
    ValueSlot slot = 0;
    // The value word of the driven sketch dimension for slot 50, else 0.
    std::uint64_t owner = 0;
    std::string expression;

    friend bool operator==(const ValueLink&, const ValueLink&) = default;
};

}  // namespace morvi::document
