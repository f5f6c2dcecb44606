#include "topology/validation/face_geometry_checks.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

bool outsideRange(double value, const geometry::ParameterDomain& domain, double margin) {
    return value < domain.lower - margin || value > domain.upper + margin;
}

// The angle brought to the first turn at or above lower - c; outside when it
// then exceeds upper + c.
bool angleOutside(double angle, const geometry::ParameterDomain& domain, double c) {
    while (angle >= domain.lower - c + twoPi) angle -= twoPi;
    while (angle < domain.lower - c) angle += twoPi;
    return angle > domain.upper + c;
}

// Answers a containment test through the cache's yes/no table when there is
// one.
template <class Test>
bool cachedAnswer(BrepValidationCacheState* cache, std::vector<std::uint64_t> key, Test test) {
    AnswerTable* table = answerTable(cache);
    if (table == nullptr) return test();
    if (const auto found = table->find(key); found != table->end()) return found->second;
    const bool answer = test();
    table->emplace(std::move(key), answer);
    return answer;
}

struct ConicFrame {
    geometry::Point3 centre;
    geometry::Vector3 axis;
};

std::optional<ConicFrame> conicFrameOf(const geometry::AnalyticCurve& curve) {
    auto frameOf = [](const geometry::AxisPlacement3& p) { return ConicFrame{p.origin(), p.axis().vector()}; };
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value())) return frameOf(circle->placement());
    if (const auto* ellipse = std::get_if<geometry::EllipticalCurve>(&curve.value()))
        return frameOf(ellipse->placement());
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value())) {
        if (const auto* circle = std::get_if<geometry::CircularCurve>(&trimmed->basis()))
            return frameOf(circle->placement());
        if (const auto* ellipse = std::get_if<geometry::EllipticalCurve>(&trimmed->basis()))
            return frameOf(ellipse->placement());
    }
    return std::nullopt;
}

void checkPlanarOrientation(const FinalStageValues& values, const Brep& brep, const Face& face,
                            const geometry::PlanarSurface& plane, BrepValidationReport& report) {
    const FaceBound* outer = outerBoundOf(brep, face);
    if (outer == nullptr) return;
    const Loop* loop = brep.findLoop(outer->loop);
    if (loop == nullptr) return;
    bool curved = false;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve != nullptr && curve->kind() != geometry::CurveKind::straightLine) curved = true;
    }
    SampleTable* edgeSamples = sampleTable(values.cache, static_cast<int>(BrepValidationCacheSlot::edgeSamplePoints));
    const std::vector<geometry::Point3> points =
        curved ? sampleFaceBound(brep, *outer, edgeSamples, 16) : faceBoundPolygon(brep, *outer);
    const std::size_t n = points.size();
    if (n <= 2) return;
    const geometry::Point3& p0 = points.front();
    geometry::Vector3 normal(0, 0, 0);
    double reach = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        reach = std::max(reach, (points[i] - p0).length());
        if (i + 1 < n) normal = normal + cross(points[i] - p0, points[i + 1] - p0);
    }
    const double size = normal.length();
    if (!(size > std::max(reach * reach, 1.0) * 1.4210854715202004e-14 * static_cast<double>(n))) return;
    const geometry::Vector3 m = normal / size;
    geometry::Vector3 s = plane.placement().axis().vector();
    if (!face.sameSense) s = -s;
    double perimeter = 0.0;
    for (std::size_t i = 0; i < n; ++i) perimeter += (points[(i + 1) % n] - points[i]).length();
    const double allowance = angularSlack + values.sinAngular;
    const double extra = geometry::checkedValue(2.0 * values.epsilon * perimeter / size);
    if (dot(s, m) < -allowance || cross(s, m).length() > allowance + extra)
        report.addDiagnostic(8, codeNumber(BrepDiagnosticCode::inconsistentFaceGeometry),
                             makeEntityRef(BrepEntityKind::face, face.id),
                             makeEntityRef(BrepEntityKind::surface, face.surface),
                             "Face topology normal disagrees with its analytic surface orientation");
}

}  // namespace

double torusMinimumAxisDistance(const geometry::ToroidalSurface& torus) {
    if (torus.majorRadius() > torus.minorRadius()) return torus.majorRadius() - torus.minorRadius();
    const geometry::ParameterDomain& v = torus.domain().v;
    return std::min(std::cos(v.lower), std::cos(v.upper)) * torus.minorRadius() + torus.majorRadius();
}

bool pointOutsideSurface(const geometry::Point3& p, const geometry::AnalyticSurface& surface, double epsilon) {
    return std::visit(
        [&](const auto& s) -> bool {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                return std::abs(geometry::heightAlongSurfaceAxis(s.placement(), p)) > epsilon;
            } else if constexpr (std::is_same_v<S, geometry::CylindricalSurface>) {
                return std::abs(s.signedDistance(p)) > epsilon ||
                       outsideRange(geometry::heightAlongSurfaceAxis(s.placement(), p), s.domain().v, epsilon);
            } else if constexpr (std::is_same_v<S, geometry::ConicalSurface>) {
                return std::abs(s.signedDistance(p)) > epsilon ||
                       outsideRange(s.axialParameterOf(p), s.domain().v, epsilon);
            } else if constexpr (std::is_same_v<S, geometry::SphericalSurface>) {
                return std::abs((p - s.placement().origin()).length() - s.radius()) > epsilon ||
                       outsideRange(s.latitudeOf(p), s.domain().v, epsilon / s.radius());
            } else if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                if (std::abs(s.signedDistance(p)) > epsilon) return true;
                const double c = epsilon / torusMinimumAxisDistance(s);
                if (c < std::numbers::pi &&
                    angleOutside(geometry::angleAboutSurfaceAxis(s.placement(), p), s.domain().u, c))
                    return true;
                const double tube = epsilon / s.minorRadius();
                return tube < std::numbers::pi && angleOutside(s.tubeAngleOf(p), s.domain().v, tube);
            } else {
                return s.project(p).distance > epsilon;
            }
        },
        surface.value());
}

bool edgeOutsideSurface(const geometry::AnalyticCurve& curve, const geometry::AnalyticSurface& surface,
                        double epsilon) {
    const geometry::ParameterDomain d = curve.domain();
    for (const double t : {d.lower, 0.5 * (d.lower + d.upper), d.upper})
        if (pointOutsideSurface(curve.evaluate(t).point, surface, epsilon)) return true;
    return false;
}

void checkFaceGeometryAgreement(const FinalStageValues& values, const Brep& brep, const Face& face,
                                BrepValidationReport& report) {
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (surface == nullptr) return;
    const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value());
    const BrepEntityRef faceRef = makeEntityRef(BrepEntityKind::face, face.id);
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) continue;
        for (const geometry::Point3& p : faceBoundPolygon(brep, *bound)) {
            const bool outside = cachedAnswer(
                values.cache,
                {0, face.surface.namespaceWord(), face.surface.value(), std::bit_cast<std::uint64_t>(p.x()),
                 std::bit_cast<std::uint64_t>(p.y()), std::bit_cast<std::uint64_t>(p.z())},
                [&] { return pointOutsideSurface(p, *surface, values.epsilon); });
            if (outside)
                report.addDiagnostic(8, codeNumber(BrepDiagnosticCode::surfaceContainment), faceRef,
                                     makeEntityRef(BrepEntityKind::faceBound, bound->id),
                                     "Face-bound vertex is outside its analytic surface domain or tolerance");
        }
        const Loop* loop = brep.findLoop(bound->loop);
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
            const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
            if (curve == nullptr) continue;
            const BrepEntityRef edgeRef = makeEntityRef(BrepEntityKind::edge, edge->id);
            if (plane != nullptr) {
                const std::optional<ConicFrame> conic = conicFrameOf(*curve);
                if (!conic) continue;
                const bool coplanar =
                    std::abs(geometry::heightAlongSurfaceAxis(plane->placement(), conic->centre)) <= values.epsilon &&
                    cross(conic->axis, plane->placement().axis().vector()).length() <= values.sinAngular + angularSlack;
                if (!coplanar)
                    report.addDiagnostic(8, codeNumber(BrepDiagnosticCode::surfaceContainment), edgeRef, faceRef,
                                         "Analytic conic edge is not coplanar with its planar face");
                continue;
            }
            const bool outside = cachedAnswer(values.cache,
                                              {1, face.surface.namespaceWord(), face.surface.value(),
                                               edge->curve.namespaceWord(), edge->curve.value(), 0},
                                              [&] { return edgeOutsideSurface(*curve, *surface, values.epsilon); });
            if (outside)
                report.addDiagnostic(8, codeNumber(BrepDiagnosticCode::surfaceContainment), edgeRef, faceRef,
                                     "Edge leaves its supporting surface domain or tolerance");
        }
    }
    if (plane != nullptr) checkPlanarOrientation(values, brep, face, *plane, report);
}

}  // namespace morvi::topology
