#pragma once

// A linked or typed value ends up in one field of one feature record. These
// functions evaluate a link's expression for its slot, write a value into a
// slot with the checks that keep the feature buildable, and re-solve a
// sketch whose dimensions changed. Refusals are std::invalid_argument with a
// sentence and nothing written; callers put their own code in front.

#include <cstdint>
#include <span>
#include <string_view>

#include "document/parameters/expression.h"
#include "document/parameters/value_link.h"

namespace morvi::document {

class FeatureRecord;
class SketchFeature;

// A linked value agrees with the stored one within 1e-9 times the larger of
// the linked value's magnitude and 1.
[[nodiscard]] bool linkedValuesAgree(double linked, double stored) noexcept;

// The value of a link's expression (stored texts carry their units) for a
// slot of the given kind. Throws the evaluator's message, "a linked value
// must name a parameter", or for a count "a whole number is needed".
[[nodiscard]] double evaluateValueLink(std::span<const ExpressionVariable> values, std::string_view expression,
                                       QuantityKind kind, ValueSlot slot);

// Writes a value (millimetres, degrees or plain) into the slot after its
// checks; throws with a short reason and leaves the record unchanged. A taper
// or start offset may not change between zero and non-zero here: the
// feature's parameter schema ties those to its version, which only editing
// the feature may change.
void applySlotValue(FeatureRecord& record, ValueSlot slot, std::uint64_t owner, double value);

// Solves the sketch after its dimensions changed; throws "sketch_unsolvable:
// <name> cannot be solved with its new dimensions (<reason>)".
void solveChangedSketch(SketchFeature& sketch);

}  // namespace morvi::document
