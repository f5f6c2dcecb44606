#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace morvi::application {

// Hashes STEP instance identifiers, which the file chooses, with a mix
// seeded once per process: a file cannot line its identifiers up in one
// bucket and make every lookup linear.
struct Ap242InstanceIdHash {
    [[nodiscard]] std::size_t operator()(std::uint64_t id) const noexcept;
};

template <class Value>
using Ap242InstanceMap = std::unordered_map<std::uint64_t, Value, Ap242InstanceIdHash>;

}  // namespace morvi::application
