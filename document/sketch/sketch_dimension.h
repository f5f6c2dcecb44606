#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_references.h"

namespace morvi::document {

struct SketchDimension {
    EntityId id;
    std::vector<SketchSelectionReference> references;  // one or two
    double labelX = 0.0;                               // where the label is shown; presentation only
    double labelY = 0.0;
    std::uint64_t valueKey = 0;
    double value = 0.0;  // in the sketch's length unit, or degrees for an angle
    std::string kind;
    std::uint8_t driving = 1;
    // Bit 0: the angle is measured from the first line taken reversed; bit 1:
    // from the second line taken reversed.
    std::uint8_t flags = 0;

    friend bool operator==(const SketchDimension&, const SketchDimension&) = default;
};

}  // namespace morvi::document
