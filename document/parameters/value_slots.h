#pragma once

// The linkable numeric values of features: the fixed table of value slots,
// which slots a feature record has now, and the reading of a slot's current
// value from a record or a bare parameter block. Lengths are millimetres and
// angles degrees wherever slot values are read or written.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "document/parameters/quantity_kind.h"
#include "document/parameters/value_link.h"

namespace morvi::document {

class FeatureRecord;
class ExtrusionParameters;
struct BodyOperationParameters;
struct EdgeFinishParameters;
struct HelicalCurveParameters;

// The slot of a driving sketch dimension; its owner is the value word of the
// dimension's identity.
inline constexpr ValueSlot kSketchDimensionSlot = 50;

struct ValueSlotDescriptor {
    ValueSlot slot = 0;
    std::string_view key;    // snake_case, for the agent and listings; not unique
    std::string_view label;  // shown to people
    QuantityKind kind = QuantityKind::number;
};

// The 41 slots in slot order; numbers keep their gaps.
[[nodiscard]] std::span<const ValueSlotDescriptor> valueSlotTable() noexcept;

[[nodiscard]] bool isValueSlot(ValueSlot slot) noexcept;
// Empty for a slot missing from the table.
[[nodiscard]] std::string_view valueSlotKey(ValueSlot slot) noexcept;
[[nodiscard]] std::string_view valueSlotLabel(ValueSlot slot) noexcept;
// Number for a slot missing from the table.
[[nodiscard]] QuantityKind valueSlotKind(ValueSlot slot) noexcept;

// The kind the value must have when the feature has that value now; empty for
// a null record, an unknown slot or a slot the record does not have. The
// single test of "the feature has no such value". The owner matters only for
// sketch dimensions, whose kind is an angle for an angle dimension and a
// length otherwise.
[[nodiscard]] std::optional<QuantityKind> describeValueSlot(const FeatureRecord* record, ValueSlot slot,
                                                            std::uint64_t owner);

// The first slot in table order with the key that the record has ("depth" is
// 1 on an Extrude, 15 on a Hole, 18 on a Split Line).
[[nodiscard]] std::optional<ValueSlot> findValueSlotByKey(const FeatureRecord* record, std::string_view key,
                                                          std::uint64_t owner);

// The value stored now; empty when the record does not have the slot or the
// value is an unset optional.
[[nodiscard]] std::optional<double> currentSlotValue(const FeatureRecord* record, ValueSlot slot, std::uint64_t owner);

// The same reading on bare parameter blocks (panels, preview commands),
// without the feature-kind rules; a slot of another family gives empty.
[[nodiscard]] std::optional<double> extrusionSlotValue(const ExtrusionParameters& parameters, ValueSlot slot);
[[nodiscard]] std::optional<double> bodyOperationSlotValue(const BodyOperationParameters& parameters, ValueSlot slot);
[[nodiscard]] std::optional<double> edgeFinishSlotValue(const EdgeFinishParameters& parameters, ValueSlot slot);
[[nodiscard]] std::optional<double> helicalSlotValue(const HelicalCurveParameters& definition, ValueSlot slot);

}  // namespace morvi::document
