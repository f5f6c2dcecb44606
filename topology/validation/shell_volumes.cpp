#include "topology/validation/shell_volumes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>
#include <numbers>
#include <string_view>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/face_parameters.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/trims/face_volume_quadrature.h"
#include "topology/trims/face_volume_terms.h"
#include "topology/trims/periodic_face_loops.h"
#include "topology/validation/bound_polygons.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/kernel_stages.h"
#include "topology/validation/surface_near.h"
#include "topology/validation/validation_support.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

using geometry::twoPi;

bool isStraight(const geometry::AnalyticCurve& curve) {
    if (curve.kind() == geometry::CurveKind::straightLine) return true;
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value()))
        return std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis());
    return false;
}

// The bound's curve pieces cut for the face volume terms: the samples where
// each part starts and, beside each, the part of the curve up to the next
// sample. Straight parts carry no curve (the averaged rule is
// exact along a ruling), every piece cut into 16 parts, spline curves also
// at their knots.
struct SampledBound {
    std::vector<Point3> points;
    std::vector<CurvePiece> segments;
};

SampledBound sampleBoundPieces(const std::vector<BoundCurvePiece>& pieces) {
    SampledBound sampled;
    for (const BoundCurvePiece& piece : pieces) {
        if (isStraight(*piece.curve)) {
            for (int i = 0; i < 16; ++i) {
                sampled.points.push_back(piece.curve->evaluate(std::lerp(piece.start, piece.end, i / 16.0)).point);
                sampled.segments.push_back({});
            }
            continue;
        }
        const std::vector<double> breaks = curveQuadratureBreaks(*piece.curve, piece.start, piece.end, 16);
        for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
            sampled.points.push_back(piece.curve->evaluate(breaks[i]).point);
            sampled.segments.push_back({piece.curve, breaks[i], breaks[i + 1]});
        }
    }
    return sampled;
}

FaceVolumeTerm planarFaceVolume(const Brep& brep, const Face& face, const Point3& reference) {
    double sum = 0.0;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return {};
        bool ok = false;
        const std::vector<BoundCurvePiece> pieces = faceBoundCurvePieces(brep, *bound, ok);
        if (!ok || pieces.empty()) return {};
        const Point3 first = pieces.front().curve->evaluate(pieces.front().start).point;
        const LoopAreaVector area = planarBoundVectorArea(pieces, first);
        if (!area.ok) return {};
        sum += dot(first - reference, area.area) / 3.0;
    }
    return {sum, true};
}

FaceVolumeTerm curvedAnalyticFaceVolume(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                                        const Point3& reference) {
    std::vector<std::vector<Point3>> loops;
    std::vector<std::vector<CurvePiece>> segments;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return {};
        bool ok = false;
        const std::vector<BoundCurvePiece> pieces = faceBoundCurvePieces(brep, *bound, ok);
        if (!ok || pieces.empty()) return {};
        SampledBound sampled = sampleBoundPieces(pieces);
        loops.push_back(std::move(sampled.points));
        segments.push_back(std::move(sampled.segments));
    }
    // Always curve-aware: without the pole run a whole sphere (one face through
    // both poles) has no term, and the fan that would stand in is far off.
    return analyticFaceVolume(surface, face.sameSense, loops, reference, true, &segments);
}

// From the trim pieces; a B-rep without p-curves may instead be lifted into
// the surface's parameters through the face's sampled bounds.
FaceVolumeTerm splineFaceVolumeOf(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                                  const PCurveGroups& groups, const Point3& reference) {
    std::vector<std::vector<TrimPiece>> bounds;
    bool piecesOk = true;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return {};
        bool ok = false;
        const std::vector<BoundParameterPiece> pieces = faceBoundParameterPieces(brep, face, *bound, groups, ok);
        if (!ok || pieces.empty()) {
            piecesOk = false;
            break;
        }
        bounds.push_back(pieces);
    }
    if (piecesOk) {
        const FaceVolumeTerm term = splineFaceVolume(surface, bounds, reference);
        if (term.ok || !brep.storage.pCurves.empty()) return term;
    } else if (!brep.storage.pCurves.empty()) {
        return {};
    }
    const FaceBound* outer = outerBoundOf(brep, face);
    if (outer == nullptr) return {};
    FaceBoundaryPolylines polylines{sampleFaceBound(brep, *outer, nullptr)};
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr || bound == outer) continue;
        polylines.push_back(sampleFaceBound(brep, *bound, nullptr));
    }
    const std::optional<PeriodicFaceLoops> lifted = periodicFaceLoops(surface, polylines, face.sameSense);
    if (!lifted) return {};
    return splineFaceVolume(surface, {}, reference, &*lifted);
}

std::optional<Point3> referencePointOf(const Brep& brep, const Shell& shell) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr || face->bounds.empty()) continue;
        const FaceBound* bound = brep.findFaceBound(face->bounds.front());
        if (bound == nullptr) continue;
        const std::vector<Point3> points = faceBoundPolygon(brep, *bound);
        if (!points.empty()) return points.front();
    }
    return std::nullopt;
}

// The face apex for the fan integration: a surface point amid the samples.
std::optional<Point3> faceApexPoint(const std::vector<Point3>& samples, const geometry::AnalyticSurface& surface) {
    if (samples.empty()) return std::nullopt;
    const geometry::FaceParameterCoordinates raw = geometry::faceParameterCoordinates(samples, surface);
    return std::visit(
        [&](const auto& s) -> std::optional<Point3> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                return std::nullopt;
            } else {
                const geometry::SurfaceParameterDomain& d = s.domain();
                double u = 0.5 * (d.u.lower + d.u.upper);
                double v = 0.5 * (d.v.lower + d.v.upper);
                constexpr bool bySamples = !std::is_same_v<S, geometry::CylindricalSurface> &&
                                           !std::is_same_v<S, geometry::BSplineSurface> &&
                                           !std::is_same_v<S, geometry::RationalBSplineSurface>;
                if constexpr (bySamples) {
                    auto circularMean = [&](auto pick, const geometry::ParameterDomain& range, double fallback) {
                        double x = 0.0;
                        double y = 0.0;
                        for (const PlanePoint& p : raw.parameters) {
                            x += std::cos(pick(p));
                            y += std::sin(pick(p));
                        }
                        if (std::hypot(x, y) <= static_cast<double>(raw.parameters.size()) * 1e-9) return fallback;
                        const double theta = std::atan2(y, x);
                        return std::ceil((range.lower - theta) / twoPi) * twoPi + theta;
                    };
                    u = circularMean([](const PlanePoint& p) { return p.u; }, d.u, u);
                    if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                        v = circularMean([](const PlanePoint& p) { return p.v; }, d.v, v);
                    } else {
                        double sum = 0.0;
                        for (const PlanePoint& p : raw.parameters) sum += p.v;
                        v = sum / static_cast<double>(raw.parameters.size());
                    }
                }
                u = std::clamp(u, d.u.lower, d.u.upper);
                v = std::clamp(v, d.v.lower, d.v.upper);
                try {
                    return evaluateSurfaceNear(geometry::AnalyticSurface(s), u, v).point;
                } catch (const std::exception&) {
                    return evaluateSurfaceNear(geometry::AnalyticSurface(s), 0.5 * (d.u.lower + d.u.upper),
                                               0.5 * (d.v.lower + d.v.upper))
                        .point;
                }
            }
        },
        surface.value());
}

double tripleProduct(const Point3& a, const Point3& b, const Point3& c) {
    return dot(geometry::toVector(a), cross(geometry::toVector(b), geometry::toVector(c)));
}

bool needsDenseSampling(const Brep& brep, const FaceBound& bound) {
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return false;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve == nullptr) continue;
        if (edge->start == edge->end) return true;
        const geometry::CurveKind kind = curve->kind();
        const bool conic = kind == geometry::CurveKind::circular || kind == geometry::CurveKind::elliptical ||
                           (kind == geometry::CurveKind::trimmed && !isStraight(*curve));
        if (conic && curve->domain().width() > std::numbers::pi / 2 + 1e-9) return true;
    }
    return false;
}

// The coarse fallback: fans of triangles over sampled bounds.
double fanShellVolume(const Brep& brep, const Shell& shell) {
    double volume = 0.0;
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr) continue;
            const bool dense = needsDenseSampling(brep, *bound);
            const std::vector<Point3> points = faceBoundPolygon(brep, *bound, dense ? 16 : 0);
            const std::size_t m = points.size();
            if (m < 3) continue;
            std::optional<Point3> apex;
            if (dense && surface != nullptr && surface->kind() != geometry::SurfaceKind::planar)
                apex = faceApexPoint(points, *surface);
            if (apex) {
                for (std::size_t i = 0; i < m; ++i)
                    volume += geometry::checkedValue(tripleProduct(*apex, points[i], points[(i + 1) % m]) / 6.0);
            } else {
                for (std::size_t i = 1; i + 1 < m; ++i)
                    volume += geometry::checkedValue(tripleProduct(points[0], points[i], points[i + 1]) / 6.0);
            }
        }
    }
    return volume;
}

bool closedFormFamily(const Brep& brep, const Shell& shell) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
        if (surface == nullptr) return false;
        if (static_cast<int>(surface->kind()) > static_cast<int>(geometry::SurfaceKind::toroidal)) return false;
    }
    return true;
}

}  // namespace

std::vector<BoundCurvePiece> faceBoundCurvePieces(const Brep& brep, const FaceBound& bound, bool& ok) {
    ok = false;
    std::vector<BoundCurvePiece> pieces;
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return pieces;
    const std::size_t n = loop->edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[bound.orientation ? i : n - 1 - i]);
        const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve == nullptr) return {};
        const geometry::ParameterDomain domain = curve->domain();
        const bool lowerFirst = (use->orientation == edge->sameSense) == bound.orientation;
        pieces.push_back({curve, lowerFirst ? domain.lower : domain.upper, lowerFirst ? domain.upper : domain.lower});
    }
    ok = true;
    return pieces;
}

std::vector<BoundParameterPiece> faceBoundParameterPieces(const Brep& brep, const Face& face, const FaceBound& bound,
                                                          const PCurveGroups& groups, bool& ok) {
    ok = false;
    std::vector<BoundParameterPiece> pieces;
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return pieces;
    std::map<EdgeId, std::size_t> seen;
    std::vector<std::size_t> occurrence(loop->edgeUses.size(), 0);
    for (std::size_t i = 0; i < loop->edgeUses.size(); ++i) {
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[i]);
        if (use == nullptr) return {};
        occurrence[i] = seen[use->edge]++;
    }
    const std::size_t n = loop->edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = bound.orientation ? i : n - 1 - i;
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[index]);
        const Edge* edge = brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve == nullptr) return {};
        const geometry::ParameterDomain domain = curve->domain();
        const bool lowerFirst = (use->orientation == edge->sameSense) == bound.orientation;
        const geometry::ParametricCurve* pcurve = nullptr;
        if (const auto* group = pCurveGroup(groups, edge->id, face.surface);
            group != nullptr && occurrence[index] < group->size())
            pcurve = &(*group)[occurrence[index]]->curve;
        pieces.push_back(
            {pcurve, lowerFirst ? domain.lower : domain.upper, lowerFirst ? domain.upper : domain.lower, curve});
    }
    ok = true;
    return pieces;
}

ShellVolume refinedShellVolume(const Brep& brep, const Shell& shell) {
    const std::optional<Point3> reference = referencePointOf(brep, shell);
    if (!reference) return {};
    std::optional<PCurveGroups> groups;
    double sum = 0.0;
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
        if (surface == nullptr) return {};
        FaceVolumeTerm term;
        switch (surface->kind()) {
            case geometry::SurfaceKind::planar:
                term = planarFaceVolume(brep, *face, *reference);
                break;
            case geometry::SurfaceKind::bspline:
            case geometry::SurfaceKind::rationalBSpline:
                if (!groups) groups = groupPCurvesByEdgeAndSurface(brep);
                term = splineFaceVolumeOf(brep, *face, *surface, *groups, *reference);
                break;
            default:
                term = curvedAnalyticFaceVolume(brep, *face, *surface, *reference);
                break;
        }
        if (!term.ok) return {};
        sum += term.value;
    }
    return {geometry::checkedValue(sum), true};
}

double shellSignedVolume(const Brep& brep, const Shell& shell) {
    const double sign = shell.outward ? 1.0 : -1.0;
    if (kernelContext().revisionFlag16c || closedFormFamily(brep, shell)) {
        if (const ShellVolume refined = refinedShellVolume(brep, shell); refined.ok) return sign * refined.volume;
    }
    return sign * fanShellVolume(brep, shell);
}

namespace {

struct SupportingPlane {
    const geometry::PlanarSurface* plane;
    double sign;
};

template <class Visit>
void forEachShellBoundPoint(const Brep& brep, const Shell& shell, Visit visit) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr) continue;
            for (const Point3& p : faceBoundPolygon(brep, *bound)) visit(p);
        }
    }
}

std::vector<SupportingPlane> supportingPlanes(const Brep& brep, const Shell& outer, double t) {
    std::vector<SupportingPlane> planes;
    const double shellSign = outer.outward ? 1.0 : -1.0;
    for (const FaceId& faceId : outer.faces) {
        const Face* face = brep.findFace(faceId);
        const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
        const auto* plane = surface == nullptr ? nullptr : std::get_if<geometry::PlanarSurface>(&surface->value());
        if (plane == nullptr) continue;
        const double sign = (face->sameSense ? 1.0 : -1.0) * shellSign;
        bool supports = true;
        forEachShellBoundPoint(brep, outer, [&](const Point3& p) {
            if (geometry::heightAlongSurfaceAxis(plane->placement(), p) * sign > t) supports = false;
        });
        if (supports) planes.push_back({plane, sign});
    }
    return planes;
}

}  // namespace

bool checkShellVolumes(const Brep& brep, BrepValidationReport& report) {
    const double t = report.tolerance;
    const double a = t * t * t;
    const KernelContext& kernel = kernelContext();
    for (const Body& body : brep.storage.bodies) {
        if (!body.solid) continue;
        const BrepEntityRef bodyRef = makeEntityRef(BrepEntityKind::body, body.id);
        double total = 0.0;
        std::size_t outerCount = 0;
        const Shell* outerShell = nullptr;
        bool hasVoid = false;
        for (const ShellId& shellId : body.shells) {
            const Shell* shell = brep.findShell(shellId);
            if (shell == nullptr) continue;
            const bool outer = shell->role == ShellRole::outer;
            auto suspect = [&](double v) { return outer ? a >= v : v >= -a; };
            double volume = shellSignedVolume(brep, *shell);
            if (suspect(volume) && kernel.revisionFlag21) {
                bool hasFreeform = false;
                for (const FaceId& faceId : shell->faces) {
                    const Face* face = brep.findFace(faceId);
                    const geometry::AnalyticSurface* surface =
                        face == nullptr ? nullptr : brep.findSurface(face->surface);
                    if (surface == nullptr) continue;
                    const geometry::SurfaceKind kind = surface->kind();
                    if (kind == geometry::SurfaceKind::revolution || kind == geometry::SurfaceKind::bspline ||
                        kind == geometry::SurfaceKind::rationalBSpline) {
                        hasFreeform = true;
                        break;
                    }
                }
                if (hasFreeform) {
                    if (const ShellVolume refined = refinedShellVolume(brep, *shell); refined.ok) {
                        const double candidate = refined.volume * (shell->outward ? 1.0 : -1.0);
                        if (!suspect(candidate)) volume = candidate;
                    }
                }
            }
            const BrepEntityRef shellRef = makeEntityRef(BrepEntityKind::shell, shell->id);
            if (outer) {
                ++outerCount;
                outerShell = shell;
                if (a >= volume)
                    report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::invalidShellRole), shellRef, bodyRef,
                                         "Outer shell must have positive outward volume");
            } else {
                if (shell->role == ShellRole::inner) hasVoid = true;
                if (volume >= -a)
                    report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::invalidShellRole), shellRef, bodyRef,
                                         "Void shell must have negative material-oriented volume");
            }
            total += volume;
        }
        if (outerCount == 1 && hasVoid) {
            const std::vector<SupportingPlane> planes = supportingPlanes(brep, *outerShell, t);
            for (const ShellId& shellId : body.shells) {
                const Shell* shell = brep.findShell(shellId);
                if (shell == nullptr || shell->role != ShellRole::inner || planes.empty()) continue;
                bool outside = false;
                forEachShellBoundPoint(brep, *shell, [&](const Point3& p) {
                    for (const SupportingPlane& plane : planes)
                        if (geometry::heightAlongSurfaceAxis(plane.plane->placement(), p) * plane.sign >= -t)
                            outside = true;
                });
                if (outside)
                    report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::voidOutsideOuter),
                                         makeEntityRef(BrepEntityKind::shell, shell->id),
                                         makeEntityRef(BrepEntityKind::shell, outerShell->id),
                                         "Void shell must lie strictly inside the outer planar shell");
            }
        }
        if (outerCount != 1)
            report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::invalidShellRole), bodyRef, {},
                                 "A solid body must contain exactly one outer shell");
        report.bodyVolumes.push_back(BrepBodyVolume{body.id, total});
        if (a >= std::abs(total))
            report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::zeroVolume), bodyRef, {},
                                 "Solid has zero enclosed volume within tolerance");
        else if (total < 0.0)
            report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::negativeVolume), bodyRef, {},
                                 "Solid has negative enclosed volume");
    }
    return report.diagnostics.empty();
}

bool checkShellVolumesStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                            BrepValidationCacheState*) {
    return checkShellVolumes(brep, report);
}

}  // namespace morvi::topology
