#include "core/codec/huffman.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace morvi::codec {
namespace {

struct Leaf {
    std::uint64_t weight;
    std::uint32_t symbol;
};

// One tree build from the sorted leaves; returns the deepest leaf.
unsigned assignDepths(const std::vector<Leaf>& leaves, std::vector<std::uint8_t>& lengths) {
    const std::size_t n = leaves.size();
    // Nodes 0..n-1 are leaves, n.. the internal nodes in creation order.
    std::vector<std::uint64_t> internalWeight;
    std::vector<std::uint32_t> parent(2 * n - 1, 0);
    internalWeight.reserve(n - 1);
    std::size_t nextLeaf = 0;
    std::size_t nextInternal = 0;
    auto takeSmallest = [&]() -> std::size_t {
        const bool leafLeft = nextLeaf < n;
        const bool internalLeft = nextInternal < internalWeight.size();
        if (internalLeft && (!leafLeft || internalWeight[nextInternal] < leaves[nextLeaf].weight)) {
            return n + nextInternal++;
        }
        return nextLeaf++;
    };
    auto weightOf = [&](std::size_t node) { return node < n ? leaves[node].weight : internalWeight[node - n]; };
    for (std::size_t step = 0; step + 1 < n; ++step) {
        const std::size_t a = takeSmallest();
        const std::size_t b = takeSmallest();
        const std::size_t created = n + internalWeight.size();
        internalWeight.push_back(weightOf(a) + weightOf(b));
        parent[a] = static_cast<std::uint32_t>(created);
        parent[b] = static_cast<std::uint32_t>(created);
    }
    // Parents are always created after their children, so depths follow from
    // walking the nodes from the root down.
    const std::size_t root = 2 * n - 2;
    std::vector<std::uint32_t> depth(2 * n - 1, 0);
    unsigned deepest = 0;
    for (std::size_t node = root; node-- > 0;) {
        depth[node] = depth[parent[node]] + 1;
        if (node < n) {
            lengths[leaves[node].symbol] = static_cast<std::uint8_t>(std::min<std::uint32_t>(depth[node], 255));
            deepest = std::max<unsigned>(deepest, depth[node]);
        }
    }
    return deepest;
}

}  // namespace

std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> counts, unsigned lengthLimit) {
    std::vector<std::uint8_t> lengths(counts.size(), 0);
    std::vector<std::uint64_t> working(counts.begin(), counts.end());
    for (;;) {
        std::vector<Leaf> leaves;
        for (std::size_t s = 0; s < working.size(); ++s) {
            if (working[s] != 0) leaves.push_back({working[s], static_cast<std::uint32_t>(s)});
        }
        if (leaves.empty()) return lengths;
        if (leaves.size() == 1) {
            lengths[leaves[0].symbol] = 1;
            return lengths;
        }
        std::stable_sort(leaves.begin(), leaves.end(),
                         [](const Leaf& a, const Leaf& b) { return a.weight < b.weight; });
        std::fill(lengths.begin(), lengths.end(), 0);
        if (assignDepths(leaves, lengths) <= lengthLimit) return lengths;
        for (auto& c : working) {
            if (c != 0) c = std::max<std::uint64_t>(c / 2, 1);
        }
    }
}

std::vector<std::uint16_t> canonicalReversedCodes(std::span<const std::uint8_t> lengths) {
    std::array<std::uint32_t, 17> lengthCount{};
    for (auto l : lengths) {
        if (l <= 16) ++lengthCount[l];
    }
    lengthCount[0] = 0;
    std::array<std::uint32_t, 17> nextCode{};
    std::uint32_t code = 0;
    for (std::size_t bits = 1; bits <= 16; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const unsigned len = lengths[s];
        if (len == 0 || len > 16) continue;
        std::uint32_t value = nextCode[len]++;
        std::uint32_t reversed = 0;
        for (unsigned i = 0; i < len; ++i) {
            reversed = (reversed << 1) | (value & 1u);
            value >>= 1;
        }
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

}  // namespace morvi::codec
