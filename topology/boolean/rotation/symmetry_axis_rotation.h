#pragma once

// A body of revolution keeps its material when turned about its own axis,
// but its seams move with it. The attempt driver uses that to retry a failed
// Boolean, and to keep seams clear of other operands' spline knot lines.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology {

class Brep;

// The operand's axis in placed coordinates; the direction is the placement's
// linear part applied to the unit axis, not renormalised.
using SymmetryAxis = OperandAxis;

// One straight piece of a sampled seam, with the distance between the
// curve's midpoint and the chord's.
struct SeamChord {
    geometry::Point3 start;
    geometry::Point3 end;
    double sagitta = 0.0;
};

// An axis being agreed on by several surfaces.
struct CommonAxis {
    geometry::Point3 origin;
    geometry::Vector3 direction;
};

// The common axis of every face surface of the operand (planes square to
// it, spheres centred on it), or nothing; the caller has made sure the
// operand's B-rep holds its body.
[[nodiscard]] std::optional<SymmetryAxis> operandSymmetryAxis(const SolidUnionOperand& operand);

// Admits the axis (p, e) into `axis`: the first one is taken, later ones
// must lie on it within 1e-9. False when refused.
[[nodiscard]] bool accumulateCommonAxis(std::optional<CommonAxis>& axis, const geometry::Point3& p,
                                        const geometry::Vector3& e);

// v turned by `angle` about the unit axis k (Rodrigues' formula).
[[nodiscard]] geometry::Vector3 rotateAboutUnitAxis(const geometry::Vector3& v, const geometry::Vector3& k,
                                                    double angle);

// The rigid transform turning space by `angle` about the line through
// `origin` along `direction`, right-handed. Throws std::invalid_argument
// "Vector divisor must be finite and non-zero" for a zero direction.
[[nodiscard]] geometry::Transform3 rotationAboutAxis(const geometry::Point3& origin, const geometry::Vector3& direction,
                                                     double angle);

// The chords of the seam at u = u.lower of a face closed in u on `surface`,
// each point mapped by `placement`: one for a cylinder or cone, 24 for a
// sphere or torus, none for other kinds and open faces.
void appendSeamChords(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement,
                      std::vector<SeamChord>& chords);

// The shortest distance between the segments p0-p1 and q0-q1.
[[nodiscard]] double segmentDistance(const geometry::Point3& p0, const geometry::Point3& p1, const geometry::Point3& q0,
                                     const geometry::Point3& q1);

// Whether a knot iso-line of the spline surface, sampled four pieces a knot
// span and mapped by `placement`, comes within `tolerance` (plus both
// sagittas) of a chord. False for other kinds.
[[nodiscard]] bool probeKnotLines(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement,
                                  const std::vector<SeamChord>& chords, double tolerance);

// Whether a seam of the operand under `placement` runs within 1000 linear
// tolerances of a knot line of a spline face of another operand than the
// one at `position`.
[[nodiscard]] bool seamsNearSplineKnotLines(const SolidUnionOperand& operand, const geometry::Transform3& placement,
                                            std::span<const SolidUnionOperand> operands, std::size_t position,
                                            double linearTolerance);

}  // namespace morvi::topology
