#include "document/records/world_frame.h"

namespace morvi::document {

geometry::AxisPlacement3 worldFrame() {
    static const geometry::AxisPlacement3 frame(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                                geometry::Direction3(1, 0, 0));
    return frame;
}

}  // namespace morvi::document
