#pragma once

#include <memory>
#include <string>
#include <vector>

#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_report.h"

// Small bodies for the validation stages, published without validation so
// that tests can break them one way at a time before publishing.
namespace morvi::topology::validation_testing {

// Identities are taken in creation order from namespace 21; tests reach
// records through the tables (creation order) as each maker documents.

// A block over [lo, hi]: faces in the order z-, z+, y-, y+, x-, x+, each with
// one four-use loop counter-clockwise seen from outside; one outer shell.
[[nodiscard]] BrepStorage boxStorage(double sx = 2.0, double sy = 3.0, double sz = 4.0);

// The box above with its top face (face 1) moved onto a biquadratic B-spline
// patch over the same square, its middle raised by `bump` (the volume grows
// by sx sy bump / 9).
[[nodiscard]] BrepStorage splineTopBoxStorage(double sx = 2.0, double sy = 3.0, double sz = 4.0, double bump = 0.0);

// A cube [0, 4]^3 holding a void block [lo, lo + 1]^3. The void shell's faces
// face away from the void's inside, so the void is sound when `voidOutward`
// is false and inverted when it is true.
[[nodiscard]] BrepStorage boxWithVoidStorage(double lo = 1.0, bool voidOutward = false);

// A closed cylinder about z: faces band, bottom cap, top cap; the band's loop
// runs bottom circle, seam up, top circle back, seam down. P-curves on the
// band when asked (bottom, top, seam at 2 pi, seam at 0). The surface's
// height domain reaches `domainMargin` beyond the band at both ends.
[[nodiscard]] BrepStorage closedCylinderStorage(double radius = 2.0, double height = 5.0, bool withPCurves = true,
                                                double domainMargin = 0.0);

// The closed cylinder with its band on a surface of revolution of the line
// at the radius (profile parameter = height), with p-curves.
[[nodiscard]] BrepStorage revolvedCylinderStorage(double radius, double height);

// A closed cylinder on z = 0 holding a cylindrical void (its shell built like
// a solid's, read inward): exact volume pi (r^2 h - rv^2 hv).
[[nodiscard]] BrepStorage cylinderWithVoidStorage(double radius, double height, double voidRadius, double voidBottom,
                                                  double voidHeight);

// A cylinder of radius r cut below by z = 0 and above by the oblique plane
// z = h + slope * x; its exact volume is pi r^2 h. No p-curves.
[[nodiscard]] BrepStorage obliqueCylinderStorage(double radius, double height, double slope);

// Two band faces of one cylinder surface (domain [0, h1 + h2]) stacked at
// z = h1, with planar caps; exact volume pi r^2 (h1 + h2).
[[nodiscard]] BrepStorage stackedCylinderStorage(double radius, double h1, double h2);

// A cone frustum: radius r0 at z = 0, slant length l at semi-angle a; band,
// bottom cap, top cap, with p-curves.
[[nodiscard]] BrepStorage frustumStorage(double r0, double slant, double semiAngle);

// A sphere face bounded by its seam meridian used twice (p-curves at 2 pi
// going up and at 0 coming down).
[[nodiscard]] BrepStorage sphereStorage(double radius);

// A full torus face bounded by its outer equator and one tube circle, each
// used twice, with p-curves.
[[nodiscard]] BrepStorage torusStorage(double majorRadius, double minorRadius);

[[nodiscard]] std::shared_ptr<const Brep> publish(BrepStorage storage);

// The detail texts of the report's diagnostics, in order.
inline std::vector<std::string> detailsOf(const BrepValidationReport& report) {
    std::vector<std::string> details;
    for (const BrepDiagnostic& d : report.diagnostics) details.push_back(d.detail);
    return details;
}

}  // namespace morvi::topology::validation_testing
