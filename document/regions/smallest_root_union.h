#pragma once

// Union-find whose every set is rooted at its smallest member, so that the
// roots (and whatever is numbered by them) do not depend on the order of the
// unions. Finding halves paths (each visited member is pointed at its
// grandparent).

#include <cstddef>
#include <vector>

namespace morvi::document {

class SmallestRootUnion {
public:
    explicit SmallestRootUnion(std::size_t count) : parent_(count) {
        for (std::size_t i = 0; i < count; ++i) parent_[i] = i;
    }

    [[nodiscard]] std::size_t find(std::size_t member) {
        while (parent_[member] != member) {
            parent_[member] = parent_[parent_[member]];
            member = parent_[member];
        }
        return member;
    }

    void unite(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a < b) {
            parent_[b] = a;
        } else if (b < a) {
            parent_[a] = b;
        }
    }

private:
    std::vector<std::size_t> parent_;
};

}  // namespace morvi::document
