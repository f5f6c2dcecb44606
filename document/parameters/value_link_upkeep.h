#pragma once

// Keeping value links true on a document state under construction: after a
// parameter change every linked value is recomputed and written, equation
// curves are refitted, Helical Curves rebuilt and changed sketches solved;
// an edited sketch dimension records or drops its link; a previewed feature's
// links must agree with the values it carries. Everything changes only the
// state it is given; callers work on a copy and reject the whole change when
// these throw std::invalid_argument.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/parameters/document_variable.h"
#include "document/parameters/value_link.h"
#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
struct SketchDimension;

// The links a preview command carries for its feature and the parameters it
// creates.
struct PreviewValueLinks {
    std::vector<ValueLink> links;
    std::vector<DocumentVariable> newVariables;
};

// The current value of a link's slot in the command's own parameter block.
using PreviewSlotValue = std::function<std::optional<double>(const ValueLink&)>;

// Applies every link again and returns the features and sketches whose values
// changed, each once, in the order first changed. Throws
// "value_link_failed: <feature> <value>: <reason>", "equation_curve_failed:
// <sketch>: <reason>", "sketch_unsolvable: ..." or "Unknown length unit".
std::vector<FeatureId> applyValueLinks(DocumentState& state);

// Records, replaces or (with an empty expression) clears the link of one
// driving dimension of a sketch after its value was edited, merging the
// parameters the entry created. Throws "value_link_mismatch: the dimension
// differs from its expression" and the evaluation's faults.
void setDimensionValueLink(DocumentState& state, const FeatureId& sketch, const SketchDimension& dimension,
                           const std::string& expression, const std::vector<DocumentVariable>& created);

// Throws "value_link_invalid: ..." or "value_link_mismatch: <label> differs
// from its expression" when a preview command's links are inconsistent.
void checkPreviewValueLinks(const std::vector<DocumentVariable>& variables, const PreviewValueLinks& block,
                            const PreviewSlotValue& currentValue);

}  // namespace morvi::document
