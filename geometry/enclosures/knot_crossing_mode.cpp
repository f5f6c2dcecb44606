#include "geometry/enclosures/knot_crossing_mode.h"

#include "geometry/kernel/kernel_context.h"

namespace morvi::geometry {

bool enterKnotCrossingMode(bool on) {
    topology::KernelContext& context = topology::kernelContext();
    const bool previous = context.intersectionFlag;
    context.intersectionFlag = previous || on;
    return previous;
}

void restoreKnotCrossingMode(bool saved) { topology::kernelContext().intersectionFlag = saved; }

bool knotCrossingModeOn() { return topology::kernelContext().intersectionFlag; }

}  // namespace morvi::geometry
