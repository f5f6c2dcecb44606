#include "geometry/units/length_unit.h"

#include "geometry/primitives/geometry_error.h"

namespace morvi::geometry {

double millimetresPerUnit(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::millimetres:
            return 1.0;
        case LengthUnit::metres:
            return 1000.0;
        case LengthUnit::inches:
            return 25.4;
    }
    detail::throwInvalidArgument("Unknown length unit");
}

double convertLength(double value, LengthUnit from, LengthUnit to) {
    const double fromFactor = millimetresPerUnit(from);
    const double toFactor = millimetresPerUnit(to);
    return value * fromFactor / toFactor;
}

}  // namespace morvi::geometry
