#include "document/holes/hole_section_profile.h"

#include <cmath>
#include <numbers>

#include "document/holes/hole_callout.h"
#include "document/holes/hole_names.h"
#include "topology/features/coded_error.h"

namespace morvi::topology {

using document::HoleExtent;
using document::HoleKind;
using geometry::ParameterPoint2;

std::vector<ParameterPoint2> holeSectionProfile(const document::HoleCallout& hole, double depth, double overshoot) {
    constexpr double degree = std::numbers::pi / 180.0;
    const double r0 = hole.boreDiameter / 2.0;
    const double b = overshoot;
    std::vector<ParameterPoint2> points{{0.0, -b}};
    if (hole.type == HoleKind::counterbore) {
        const double rc = hole.counterboreDiameter / 2.0;
        points.insert(points.end(), {{rc, -b}, {rc, hole.counterboreDepth}, {r0, hole.counterboreDepth}});
    } else if (hole.type == HoleKind::countersink) {
        const double t = std::tan(hole.countersinkAngle * degree * 0.5);
        const double m = (hole.countersinkDiameter * 0.5 - r0) / t;
        if (depth <= m) raiseCodedError("hole_dimension", "The countersink must end above the bottom of the bore.");
        // The cone carried on above the surface, so that its rim is cut
        // clean rather than left on the placement face.
        points.insert(points.end(), {{t * b + hole.countersinkDiameter * 0.5, -b}, {r0, m}});
    } else {
        points.emplace_back(r0, -b);
    }
    points.emplace_back(r0, depth);
    const double tip = document::holeBottomAngle(hole.bottom);
    if (hole.extent == HoleExtent::throughAll || tip == 0.0) {
        points.emplace_back(0.0, depth);
    } else {
        points.emplace_back(0.0, r0 / std::tan(tip * degree * 0.5) + depth);
    }
    return points;
}

}  // namespace morvi::topology
