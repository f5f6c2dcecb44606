#pragma once

#include "topology/validation/final_checks.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

// Vertices, edges and (planar faces) the outer bound's turning against the
// face's surface.
void checkFaceGeometryAgreement(const FinalStageValues& values, const Brep& brep, const Face& face,
                                BrepValidationReport& report);
[[nodiscard]] bool pointOutsideSurface(const geometry::Point3& point, const geometry::AnalyticSurface& surface,
                                       double epsilon);
[[nodiscard]] bool edgeOutsideSurface(const geometry::AnalyticCurve& curve, const geometry::AnalyticSurface& surface,
                                      double epsilon);
[[nodiscard]] double torusMinimumAxisDistance(const geometry::ToroidalSurface& torus);

}  // namespace morvi::topology
