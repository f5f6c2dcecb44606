#pragma once
// A reader or writer observer that records every call and answers false at
// one chosen call (never when that is 0).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvi::step::test {

template <class Observer>
class ScriptedObserver final : public Observer {
public:
    explicit ScriptedObserver(std::size_t refuseAtCall) : refuseAtCall_(refuseAtCall) {}
    bool progress(std::uint64_t done, std::uint64_t total) override {
        calls.emplace_back(done, total);
        return calls.size() != refuseAtCall_;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;

private:
    std::size_t refuseAtCall_;
};

}  // namespace morvi::step::test
