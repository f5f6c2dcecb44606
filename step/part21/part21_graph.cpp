#include "step/part21/part21_graph.h"

#include <algorithm>

namespace morvi::step {

const Part21Instance* Part21Graph::find(std::uint64_t id) const {
    const auto entry =
        std::lower_bound(instanceIndex.begin(), instanceIndex.end(), id,
                         [](const Part21InstanceIndexEntry& e, std::uint64_t key) { return e.id < key; });
    if (entry == instanceIndex.end() || entry->id != id) return nullptr;
    return &dataSections[entry->section].instances[entry->position];
}

std::string trimPart21Text(std::string_view text) {
    const auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace morvi::step
