#pragma once

// A drawing's copy of a template (frame, title block, lettering), keyed by
// template key in the state. The record carries what the document state model
// keeps and compares; the drawing templates own its fields' rules.

#include <string>

namespace morvi::document {

struct DrawingTemplate {
    std::string key;
    std::string name;
    std::string sheetSize;
    std::string content;

    friend bool operator==(const DrawingTemplate&, const DrawingTemplate&) = default;
};

}  // namespace morvi::document
