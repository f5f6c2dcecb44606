#pragma once

#include <cstdint>
#include <vector>

#include "step/part21/part21_graph.h"

namespace morvi::step {

// Makes a graph record by record for export: numbers the instances from
// `firstInstanceId` on, puts them all in one DATA section in the order
// added, and finishes once into an indexed graph.
class Part21GraphBuilder {
public:
    explicit Part21GraphBuilder(std::uint64_t firstInstanceId = 1) : nextInstanceId_(firstInstanceId) {}

    // Each throws std::logic_error "Part 21 graph builder was consumed" after finish.
    void addHeaderRecord(Part21EntityRecord record);
    // One record makes a simple instance, several a complex one. Throws
    // std::invalid_argument "Part 21 instance requires a record" for none and
    // std::overflow_error "STEP instance sequence exhausted" once the
    // identifiers have wrapped.
    std::uint64_t add(std::vector<Part21EntityRecord> records);
    std::uint64_t addRecord(Part21EntityRecord record);

    // The indexed graph under the exchange limits, or one diagnostic; a
    // second finish refuses.
    Part21ParseResult finish();

    [[nodiscard]] std::uint64_t nextInstanceId() const noexcept { return nextInstanceId_; }

private:
    void requireCollecting() const;

    Part21Graph graph_;
    std::uint64_t nextInstanceId_;
    bool consumed_ = false;
};

}  // namespace morvi::step
