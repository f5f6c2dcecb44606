#include "topology/boolean/prismatic/section_curve_view.h"

#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/prismatic/prismatic_engine.h"

namespace morvi::topology::prismatic {

SectionCurveView sectionCurveView(const geometry::AnalyticCurve* curve) {
    SectionCurveView view;
    bool line = false;
    const bool splines = geometry::geometryRevisionAtLeast(geometry::kRevisionPrismaticSplineSections);
    if (curve != nullptr) {
        const geometry::AnalyticCurveVariant& value = curve->value();
        if (const auto* circle = std::get_if<geometry::CircularCurve>(&value)) {
            view.circle = circle;
        } else if (std::holds_alternative<geometry::StraightLineCurve>(value)) {
            line = true;
        } else if (const auto* spline = std::get_if<geometry::BSplineCurve>(&value)) {
            if (splines) view.bspline = spline;
        } else if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&value)) {
            if (splines) view.rational = rational;
        } else if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&value)) {
            const geometry::TrimmedCurveBasis& basis = trimmed->basis();
            if (const auto* circle = std::get_if<geometry::CircularCurve>(&basis)) {
                view.circle = circle;
            } else if (std::holds_alternative<geometry::StraightLineCurve>(basis)) {
                line = true;
            } else if (const auto* spline = std::get_if<geometry::BSplineCurve>(&basis); spline != nullptr && splines) {
                view.bspline = spline;
                view.reversed = !trimmed->sameSense();
                view.trimStart = trimmed->trim().lower;
                view.trimEnd = trimmed->trim().upper;
            }
        }
    }
    if ((view.bspline != nullptr && view.bspline->periodic()) ||
        (view.rational != nullptr && view.rational->base().periodic()))
        throw Error("union_trim_unsupported", "Curved Combine does not take periodic spline sections");
    if (view.circle == nullptr && view.bspline == nullptr && view.rational == nullptr && !line)
        throw Error("union_trim_unsupported", "Curved Combine currently requires line or circular cross-section edges");
    return view;
}

}  // namespace morvi::topology::prismatic
