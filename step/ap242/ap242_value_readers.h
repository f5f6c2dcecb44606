#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvi::step {
class Part21Value;
struct Part21EntityRecord;
struct Part21Instance;
struct Part21Graph;
}  // namespace morvi::step

namespace morvi::topology {
class StepInstanceId;
}

// The shared rules for reading numbers, Booleans, records, lists and
// references out of a STEP graph. None reports: each gives none (or null)
// and lets its caller say what was wrong.
namespace morvi::application {

// A real, an integer (as a double) or a typed parameter around one, at any depth.
[[nodiscard]] std::optional<double> numericValue(const step::Part21Value& value);
// The enumerations T and F; U and everything else give none.
[[nodiscard]] std::optional<bool> booleanValue(const step::Part21Value& value);
[[nodiscard]] bool isFalseOrUnknown(const step::Part21Value& value);

// The first record of that exact name, in a simple or a complex instance.
[[nodiscard]] const step::Part21EntityRecord* findRecord(const step::Part21Instance& instance, std::string_view name);
[[nodiscard]] bool hasRecord(const step::Part21Instance& instance, std::string_view name);

// The record's last parameter that is an aggregate, or null.
[[nodiscard]] const step::Part21Value* lastAggregateParameter(const step::Part21EntityRecord& record);

// The last aggregate parameter of the record as three finite numbers.
[[nodiscard]] std::optional<std::array<double, 3>> cartesianCoordinates(const step::Part21EntityRecord& record);

// Integers in 1..4294967295 only.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> readPositiveIntegerList(const step::Part21Value& value);
// Finite numbers only; an empty aggregate gives an empty list.
[[nodiscard]] std::optional<std::vector<double>> readNumberList(const step::Part21Value& value);
// The first element that is a number; the others are passed over.
[[nodiscard]] std::optional<double> firstNumberInAggregate(const step::Part21Value& value);

// (u, v) of a referenced record `recordName` with a name and two
// coordinates. Throws std::invalid_argument "Expected two parameter-space
// coordinates" for any other shape and "Invalid parameter-space
// coordinates" for a coordinate that is no finite number.
[[nodiscard]] std::array<double, 2> readParameterPoint(const step::Part21Graph& graph, const step::Part21Value& value,
                                                       std::string_view recordName);

// ASCII lower-case letters turned upper case, every other byte unchanged:
// how schema and protocol names in strings are compared.
[[nodiscard]] std::string upperCaseAscii(std::string_view text);

// The instance a reference names, or null.
[[nodiscard]] const step::Part21Instance* referencedInstance(const step::Part21Graph& graph,
                                                             const step::Part21Value& value);

// The B-rep builder's source tag for an instance. Throws
// std::invalid_argument "STEP instance ID must be positive" for 0.
[[nodiscard]] std::optional<topology::StepInstanceId> stepInstanceTag(std::uint64_t id);

}  // namespace morvi::application
