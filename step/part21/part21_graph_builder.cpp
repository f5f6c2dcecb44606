#include "step/part21/part21_graph_builder.h"

#include <stdexcept>
#include <utility>

#include "step/part21/part21_limits.h"
#include "step/part21/step_diagnostic.h"

namespace morvi::step {
namespace {

Part21ParseResult refusedProgrammaticGraph(const char* message) {
    return Part21ParseResult{std::nullopt,
                             {StepDiagnostic{StepDiagnosticCode::invalidFileStructure, 1, message, noPart21Position,
                                             static_cast<std::uint32_t>(Part21Section::none), std::nullopt}}};
}

}  // namespace

void Part21GraphBuilder::requireCollecting() const {
    if (consumed_) throw std::logic_error("Part 21 graph builder was consumed");
}

void Part21GraphBuilder::addHeaderRecord(Part21EntityRecord record) {
    requireCollecting();
    graph_.header.push_back(std::move(record));
}

std::uint64_t Part21GraphBuilder::add(std::vector<Part21EntityRecord> records) {
    requireCollecting();
    if (records.empty()) throw std::invalid_argument("Part 21 instance requires a record");
    if (nextInstanceId_ == 0) throw std::overflow_error("STEP instance sequence exhausted");
    if (graph_.dataSections.empty()) graph_.dataSections.push_back(Part21DataSection{{}, {}, noPart21Position});
    const std::uint64_t id = nextInstanceId_++;  // wraps to 0 after the largest value
    graph_.dataSections.front().instances.push_back(Part21Instance{id, std::move(records), noPart21Position});
    return id;
}

std::uint64_t Part21GraphBuilder::addRecord(Part21EntityRecord record) {
    std::vector<Part21EntityRecord> records;
    records.push_back(std::move(record));
    return add(std::move(records));
}

Part21ParseResult Part21GraphBuilder::finish() {
    if (consumed_) return refusedProgrammaticGraph("Part 21 graph builder was consumed");
    consumed_ = true;
    if (graph_.header.size() < 3 || graph_.dataSections.empty())
        return refusedProgrammaticGraph("Programmatic Part 21 graph requires a header and DATA section");
    std::vector<StepDiagnostic> indexing = graph_.indexInstances(part21ExchangeLimits);
    if (!indexing.empty()) return Part21ParseResult{std::nullopt, std::move(indexing)};
    Part21ParseResult result{std::move(graph_), {}};
    graph_ = Part21Graph{};
    return result;
}

}  // namespace morvi::step
