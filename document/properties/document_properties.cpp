#include "document/properties/document_properties.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace morvi::document {

namespace {

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

bool finitePositive(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

void DocumentProperties::validate() const {
    if (version != 2) refuse("Unsupported document-properties version");
    if (lengthStorageUnit != 0 || angleStorageUnit != 0)
        refuse("Document storage units must be millimetres and radians");
    if (displayLengthUnit > 2) refuse("Unknown document length unit");
    const geometry::GeometryTolerance& t = tolerance;
    if (!finitePositive(t.linear) || !finitePositive(t.angular) || !finitePositive(t.fine) || !finitePositive(t.sewing))
        refuse("Geometry tolerances must be finite and positive");
    if (t.angular >= std::numbers::pi) refuse("Angular tolerance must be less than pi");
    if (t.linear > t.sewing) refuse("Sewing tolerance cannot be below linear tolerance");
    if (!finitePositive(tessellationChord) || !finitePositive(tessellationAngle) ||
        tessellationAngle >= std::numbers::pi)
        refuse("Tessellation tolerances are invalid");
    if (t.linear > tessellationChord) refuse("Tessellation chord tolerance cannot be below modelling tolerance");
}

const char* documentLengthUnitName(std::uint32_t unit) {
    switch (unit) {
        case 0:
            return "millimetres";
        case 1:
            return "metres";
        case 2:
            return "inches";
        default:
            refuse("Unknown document length unit");
    }
}

}  // namespace morvi::document
