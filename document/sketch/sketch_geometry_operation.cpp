#include "document/sketch/sketch_geometry_operation.h"

namespace morvi::document {

const char* sketchGeometryOperationKey(SketchGeometryOperationKind kind) noexcept {
    static constexpr const char* keys[] = {"delete", "trim",   "extend",         "convert",
                                           "offset", "mirror", "linear_pattern", "circular_pattern"};
    const auto index = static_cast<std::uint32_t>(kind);
    return index < 8 ? keys[index] : "";
}

}  // namespace morvi::document
