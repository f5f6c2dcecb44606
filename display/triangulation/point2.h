#pragma once
// A point of a plane: a face's scaled parameter plane, a developed loop's
// plane or a section plane's own frame.

namespace morvi::display {

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

}  // namespace morvi::display
