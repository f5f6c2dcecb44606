#include "step/ap242/ap242_instance_id_hash.h"

#include <chrono>
#include <random>

namespace morvi::application {
namespace {

std::uint64_t processHashSeed() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        const std::uint64_t entropy = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        const auto clock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return entropy ^ (clock * 0x9e3779b97f4a7c15ULL);
    }();
    return seed;
}

}  // namespace

std::size_t Ap242InstanceIdHash::operator()(std::uint64_t id) const noexcept {
    // The finaliser of splitmix64: every input bit reaches every output bit,
    // so the low bits that pick a bucket depend on the whole seeded key.
    std::uint64_t z = id ^ processHashSeed();
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(z ^ (z >> 31));
}

}  // namespace morvi::application
