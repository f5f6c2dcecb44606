#include "step/part21/part21_value.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace morvi::step {

Part21Value Part21Value::unset(const Part21Range& range) {
    return Part21Value(Part21ValueKind::unset, std::monostate{}, range);
}

Part21Value Part21Value::derived(const Part21Range& range) {
    return Part21Value(Part21ValueKind::derived, std::monostate{}, range);
}

Part21Value Part21Value::integer(std::int64_t value, const Part21Range& range) {
    return Part21Value(Part21ValueKind::integer, value, range);
}

Part21Value Part21Value::real(double value, const Part21Range& range) {
    if (!std::isfinite(value)) throw std::invalid_argument("Part 21 real must be finite");
    return Part21Value(Part21ValueKind::real, value, range);
}

Part21Value Part21Value::string(std::string text, const Part21Range& range) {
    return Part21Value(Part21ValueKind::string, Payload(std::in_place_index<3>, std::move(text)), range);
}

Part21Value Part21Value::enumeration(std::string name, const Part21Range& range) {
    return Part21Value(Part21ValueKind::enumeration, Payload(std::in_place_index<3>, std::move(name)), range);
}

Part21Value Part21Value::binary(std::string digits, const Part21Range& range) {
    return Part21Value(Part21ValueKind::binary, Payload(std::in_place_index<3>, std::move(digits)), range);
}

Part21Value Part21Value::reference(std::uint64_t id, const Part21Range& range) {
    return Part21Value(Part21ValueKind::reference, Payload(std::in_place_index<4>, id), range);
}

Part21Value Part21Value::typed(std::string typeName, Part21Value value, const Part21Range& range) {
    auto shared = std::make_shared<const TypedParameter>(TypedParameter{std::move(typeName), std::move(value)});
    return Part21Value(Part21ValueKind::typed, std::move(shared), range);
}

Part21Value Part21Value::aggregate(std::vector<Part21Value> elements, const Part21Range& range) {
    auto shared = std::make_shared<const Aggregate>(Aggregate{std::move(elements)});
    return Part21Value(Part21ValueKind::aggregate, std::move(shared), range);
}

const Part21Value::TypedParameter& Part21Value::asTyped() const {
    return *std::get<std::shared_ptr<const TypedParameter>>(payload_);
}

const Part21Value::Aggregate& Part21Value::asAggregate() const {
    return *std::get<std::shared_ptr<const Aggregate>>(payload_);
}

}  // namespace morvi::step
