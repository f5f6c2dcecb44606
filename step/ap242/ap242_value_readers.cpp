#include "step/ap242/ap242_value_readers.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "step/part21/part21_graph.h"
#include "step/part21/part21_value.h"
#include "topology/brep/brep_ids.h"

namespace morvi::application {

using step::Part21Value;
using step::Part21ValueKind;

std::optional<double> numericValue(const Part21Value& value) {
    const Part21Value* current = &value;
    while (current->kind() == Part21ValueKind::typed) current = &current->asTyped().value;
    if (current->kind() == Part21ValueKind::real) return current->asReal();
    if (current->kind() == Part21ValueKind::integer) return static_cast<double>(current->asInteger());
    return std::nullopt;
}

std::optional<bool> booleanValue(const Part21Value& value) {
    if (value.kind() != Part21ValueKind::enumeration) return std::nullopt;
    if (value.text() == "T") return true;
    if (value.text() == "F") return false;
    return std::nullopt;
}

bool isFalseOrUnknown(const Part21Value& value) {
    return value.kind() == Part21ValueKind::enumeration && (value.text() == "F" || value.text() == "U");
}

const step::Part21EntityRecord* findRecord(const step::Part21Instance& instance, std::string_view name) {
    for (const step::Part21EntityRecord& record : instance.records)
        if (record.name == name) return &record;
    return nullptr;
}

bool hasRecord(const step::Part21Instance& instance, std::string_view name) {
    return findRecord(instance, name) != nullptr;
}

const step::Part21Value* lastAggregateParameter(const step::Part21EntityRecord& record) {
    for (auto parameter = record.parameters.rbegin(); parameter != record.parameters.rend(); ++parameter)
        if (parameter->isAggregate()) return &*parameter;
    return nullptr;
}

std::optional<std::array<double, 3>> cartesianCoordinates(const step::Part21EntityRecord& record) {
    const step::Part21Value* aggregate = lastAggregateParameter(record);
    if (aggregate == nullptr) return std::nullopt;
    const auto& elements = aggregate->asAggregate().elements;
    if (elements.size() != 3) return std::nullopt;
    std::array<double, 3> coordinates{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<double> number = numericValue(elements[i]);
        if (!number || !std::isfinite(*number)) return std::nullopt;
        coordinates[i] = *number;
    }
    return coordinates;
}

std::optional<std::vector<std::uint32_t>> readPositiveIntegerList(const Part21Value& value) {
    if (!value.isAggregate()) return std::nullopt;
    std::vector<std::uint32_t> result;
    result.reserve(value.asAggregate().elements.size());
    for (const Part21Value& element : value.asAggregate().elements) {
        if (element.kind() != Part21ValueKind::integer) return std::nullopt;
        const std::int64_t number = element.asInteger();
        if (number < 1 || number > 4294967295) return std::nullopt;
        result.push_back(static_cast<std::uint32_t>(number));
    }
    return result;
}

std::optional<std::vector<double>> readNumberList(const Part21Value& value) {
    if (!value.isAggregate()) return std::nullopt;
    std::vector<double> result;
    result.reserve(value.asAggregate().elements.size());
    for (const Part21Value& element : value.asAggregate().elements) {
        const std::optional<double> number = numericValue(element);
        if (!number || !std::isfinite(*number)) return std::nullopt;
        result.push_back(*number);
    }
    return result;
}

std::optional<double> firstNumberInAggregate(const Part21Value& value) {
    if (!value.isAggregate()) return std::nullopt;
    for (const Part21Value& element : value.asAggregate().elements)
        if (const std::optional<double> number = numericValue(element)) return number;
    return std::nullopt;
}

std::array<double, 2> readParameterPoint(const step::Part21Graph& graph, const Part21Value& value,
                                         std::string_view recordName) {
    const step::Part21Instance* instance = referencedInstance(graph, value);
    const step::Part21EntityRecord* record = instance != nullptr ? findRecord(*instance, recordName) : nullptr;
    if (record == nullptr || record->parameters.size() != 2 || !record->parameters[1].isAggregate() ||
        record->parameters[1].asAggregate().elements.size() != 2)
        throw std::invalid_argument("Expected two parameter-space coordinates");
    const auto& elements = record->parameters[1].asAggregate().elements;
    const std::optional<double> u = numericValue(elements[0]);
    const std::optional<double> v = numericValue(elements[1]);
    if (!u || !v || !std::isfinite(*u) || !std::isfinite(*v))
        throw std::invalid_argument("Invalid parameter-space coordinates");
    return {*u, *v};
}

std::string upperCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

const step::Part21Instance* referencedInstance(const step::Part21Graph& graph, const Part21Value& value) {
    if (!value.isReference()) return nullptr;
    return graph.find(value.asReference());
}

std::optional<topology::StepInstanceId> stepInstanceTag(std::uint64_t id) { return topology::StepInstanceId(id); }

}  // namespace morvi::application
