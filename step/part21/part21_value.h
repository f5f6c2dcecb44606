#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "step/part21/part21_position.h"

namespace morvi::step {

enum class Part21ValueKind : std::uint32_t {
    unset = 0,
    derived = 1,
    integer = 2,
    real = 3,
    string = 4,
    enumeration = 5,
    binary = 6,
    reference = 7,
    typed = 8,
    aggregate = 9,
};

// One parameter value of a STEP record. Made only through the named
// constructors, so the kind and the payload always agree; typed parameters
// and aggregates are shared (immutable) so that copies stay cheap.
class Part21Value {
public:
    struct TypedParameter;
    struct Aggregate;

    // Alternatives in a fixed order: empty, integer, real, text (string,
    // enumeration and binary share it), instance identifier, typed, aggregate.
    using Payload = std::variant<std::monostate, std::int64_t, double, std::string, std::uint64_t,
                                 std::shared_ptr<const TypedParameter>, std::shared_ptr<const Aggregate>>;

    static Part21Value unset(const Part21Range& range);
    static Part21Value derived(const Part21Range& range);
    static Part21Value integer(std::int64_t value, const Part21Range& range);
    // Throws std::invalid_argument "Part 21 real must be finite".
    static Part21Value real(double value, const Part21Range& range);
    static Part21Value string(std::string text, const Part21Range& range);
    static Part21Value enumeration(std::string name, const Part21Range& range);
    static Part21Value binary(std::string digits, const Part21Range& range);
    // Identifier 0 is refused by the callers (reader, builder), not here.
    static Part21Value reference(std::uint64_t id, const Part21Range& range);
    static Part21Value typed(std::string typeName, Part21Value value, const Part21Range& range);
    static Part21Value aggregate(std::vector<Part21Value> elements, const Part21Range& range);

    [[nodiscard]] Part21ValueKind kind() const noexcept { return kind_; }
    [[nodiscard]] const Part21Range& range() const noexcept { return range_; }
    [[nodiscard]] const Payload& payload() const noexcept { return payload_; }

    // Each reads one alternative and throws std::bad_variant_access on any
    // other, so callers test kind() first.
    [[nodiscard]] std::int64_t asInteger() const { return std::get<std::int64_t>(payload_); }
    [[nodiscard]] double asReal() const { return std::get<double>(payload_); }
    [[nodiscard]] const std::string& text() const { return std::get<std::string>(payload_); }
    [[nodiscard]] std::uint64_t asReference() const { return std::get<std::uint64_t>(payload_); }
    [[nodiscard]] const TypedParameter& asTyped() const;
    [[nodiscard]] const Aggregate& asAggregate() const;

    [[nodiscard]] bool isReference() const noexcept { return kind_ == Part21ValueKind::reference; }
    [[nodiscard]] bool isAggregate() const noexcept { return kind_ == Part21ValueKind::aggregate; }

private:
    Part21Value(Part21ValueKind kind, Payload payload, const Part21Range& range)
        : kind_(kind), payload_(std::move(payload)), range_(range) {}

    Part21ValueKind kind_;
    Payload payload_;
    Part21Range range_;
};

struct Part21Value::TypedParameter {
    std::string name;
    Part21Value value;
};

struct Part21Value::Aggregate {
    std::vector<Part21Value> elements;
};

}  // namespace morvi::step
