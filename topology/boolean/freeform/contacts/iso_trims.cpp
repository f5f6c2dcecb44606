// The trims of a face that run along a parameter line, and the look-ups of
// a face's trim occurrences and native edge occurrences by key.

#include <cmath>
#include <type_traits>

#include "geometry/pcurves/parametric_curve.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr const char* isoTrimIdentityCode = "union_trim_identity";

// origin and direction of a straight p-curve at parameter 0; none for any
// other curve. Degree-1 splines of two control points count when asked.
struct IsoStraightPCurve {
    geometry::ParameterPoint2 origin{0.0, 0.0};
    geometry::ParameterVector2 direction;
};

std::optional<IsoStraightPCurve> isoStraightPCurve(const geometry::ParametricCurve& curve, bool splineSegments) {
    if (const auto* line = std::get_if<geometry::ParameterLine>(&curve.value()))
        return IsoStraightPCurve{line->origin(), line->direction()};
    if (!splineSegments) return std::nullopt;
    const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&curve.value());
    if (spline == nullptr || spline->degree() != 1 || spline->controlPoints().size() != 2) return std::nullopt;
    const double t0 = spline->domain().lower;
    const double span = spline->domain().upper - t0;
    if (!(span > 0.0)) return std::nullopt;
    const geometry::ParameterPoint2& p0 = spline->controlPoints()[0];
    const geometry::ParameterPoint2& p1 = spline->controlPoints()[1];
    const geometry::ParameterVector2 rate{(p1.u - p0.u) / span, (p1.v - p0.v) / span};
    return IsoStraightPCurve{geometry::ParameterPoint2(p0.u - t0 * rate.u, p0.v - t0 * rate.v), rate};
}

// The iso-line of a straight p-curve, or none when it runs obliquely.
std::optional<Engine::IsoTrim> isoLineOfStraightPCurve(const IsoStraightPCurve& line, const EdgeId& edge,
                                                       const geometry::NativeTrimOccurrence& occurrence) {
    const double du = line.direction.u;
    const double dv = line.direction.v;
    const double largest = std::max(std::fabs(du), std::fabs(dv));
    if (!(largest > 0.0)) return std::nullopt;
    const geometry::ParameterDomain range{occurrence.lower, occurrence.upper};
    if (std::fabs(dv) <= 1e-12 * largest) return Engine::IsoTrim{edge, true, line.origin.v, line.origin.u, du, range};
    if (std::fabs(du) <= 1e-12 * largest) return Engine::IsoTrim{edge, false, line.origin.u, line.origin.v, dv, range};
    return std::nullopt;
}

const NativeTrimOccurrenceSource* findIsoNativeOccurrence(const FaceData& face, std::uint64_t key) {
    for (const NativeTrimOccurrenceSource& source : face.trims.sources)
        if (source.index == key) return &source;
    return nullptr;
}

std::optional<Engine::IsoTrimSet> collectIsoTrims(const FaceData& face, bool splineFace) {
    Engine::IsoTrimSet result;
    for (const geometry::NativeTrimLoop& loop : face.trims.loops) {
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
            const NativeTrimOccurrenceSource* source = findIsoNativeOccurrence(face, occurrence.index);
            if (source == nullptr) return std::nullopt;
            const bool pole = source->vertex.has_value();
            if (splineFace && pole) continue;
            if (pole || !source->edge.isValid()) return std::nullopt;
            std::optional<Engine::IsoTrim> iso;
            if (const std::optional<IsoStraightPCurve> line = isoStraightPCurve(occurrence.curve, splineFace))
                iso = isoLineOfStraightPCurve(*line, source->edge, occurrence);
            if (iso) {
                result.lines.push_back(*iso);
            } else {
                result.others.push_back(occurrence.index);
            }
        }
    }
    return result;
}

}  // namespace

std::optional<Engine::IsoTrimSet> Engine::isoTrims(const FaceData& face) const { return collectIsoTrims(face, false); }

std::optional<Engine::IsoTrimSet> Engine::splineIsoTrims(const FaceData& face) const {
    return collectIsoTrims(face, true);
}

const geometry::NativeTrimOccurrence& Engine::trimOccurrence(const FaceData& face, std::uint64_t key) {
    for (const geometry::NativeTrimLoop& loop : face.trims.loops)
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences)
            if (occurrence.index == key) return occurrence;
    throw Failure(isoTrimIdentityCode, "Missing trim occurrence");
}

const NativeTrimOccurrenceSource& Engine::nativeEdgeOccurrence(const FaceData& face, std::uint64_t key) {
    if (const NativeTrimOccurrenceSource* source = findIsoNativeOccurrence(face, key)) return *source;
    throw Failure(isoTrimIdentityCode, "Missing native edge occurrence");
}

}  // namespace morvi::topology::freeform_detail
