#include <cmath>
#include <set>
#include <stdexcept>
#include <variant>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/brep/brep.h"
#include "topology/classification/patch_projection.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/face_trim_retry.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

namespace {

constexpr std::uint64_t occurrenceLimit = 20000;

[[noreturn]] void throwInvalid(const char* message) {
    throw ClassificationFailure(solidClassificationInvalidCode, message);
}

void requireReadyTrims(const NativeFaceTrims& trims) {
    if (!trims.ready()) throw ClassificationFailure(trims.code, trims.message);
}

std::set<FaceId> collectSolidFaces(const Brep& brep, const Body& body, const SolidClassificationLimits& limits) {
    std::set<FaceId> faces;
    const std::uint64_t maxFaces = limits.effectiveMaxFaces();
    for (const ShellId& shellId : body.shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) throwInvalid("Missing solid shell");
        for (const FaceId& face : shell->faces) {
            if (!faces.insert(face).second) throwInvalid("Repeated face in native solid");
            if (faces.size() > maxFaces)
                throw ClassificationFailure(unionBudgetCode, "Solid classification face budget exceeded");
        }
    }
    if (faces.empty()) throwInvalid("Native solid has no faces");
    return faces;
}

// u minimum, u maximum, v minimum, v maximum of every occurrence's sweep.
std::array<double, 4> trimBox(const NativeFaceTrims& trims) {
    bool any = false;
    std::array<double, 4> box{};
    for (const auto& loop : trims.loops) {
        for (const auto& occurrence : loop.occurrences) {
            const geometry::SurfaceParameterDomain swept = geometry::parameterBounds(
                occurrence.curve, geometry::ParameterDomain{occurrence.lower, occurrence.upper});
            if (!any) {
                box = {swept.u.lower, swept.u.upper, swept.v.lower, swept.v.upper};
                any = true;
                continue;
            }
            box[0] = std::min(box[0], swept.u.lower);
            box[1] = std::max(box[1], swept.u.upper);
            box[2] = std::min(box[2], swept.v.lower);
            box[3] = std::max(box[3], swept.v.upper);
        }
    }
    if (!any) throwInvalid("Solid face has no trim bounds");
    return box;
}

std::array<double, 4> domainBox(const geometry::SurfaceParameterDomain& domain) {
    return {domain.u.lower, domain.u.upper, domain.v.lower, domain.v.upper};
}

std::array<double, 4> parameterBoxOf(const geometry::AnalyticSurface& surface, const std::array<double, 4>& trims) {
    return std::visit(
        [&](const auto& kind) -> std::array<double, 4> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return trims;
            } else {
                return domainBox(kind.domain());
            }
        },
        surface.value());
}

// The pieces of [lower, upper] cut at every distinct knot strictly inside.
std::vector<geometry::PatchInterval> cutAtKnots(double lower, double upper, const std::vector<double>& knots) {
    std::vector<geometry::PatchInterval> pieces;
    double previous = lower;
    for (double knot : knots) {
        if (!(knot > previous) || !(knot < upper)) continue;
        pieces.push_back({previous, knot});
        previous = knot;
    }
    pieces.push_back({previous, upper});
    return pieces;
}

std::vector<geometry::PatchRectangle> cellsOf(const geometry::AnalyticSurface& surface,
                                              const std::array<double, 4>& box) {
    const std::vector<double> none;
    const std::vector<double>* knotsU = &none;
    const std::vector<double>* knotsV = &none;
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value())) {
        knotsU = &spline->knotValuesU();
        knotsV = &spline->knotValuesV();
    } else if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value())) {
        knotsU = &rational->base().knotValuesU();
        knotsV = &rational->base().knotValuesV();
    } else if (const auto* revolution = std::get_if<geometry::RevolutionSurface>(&surface.value())) {
        if (const auto* knots = profileKnots(revolution->profile())) knotsV = knots;
    }
    std::vector<geometry::PatchRectangle> cells;
    for (const auto& u : cutAtKnots(box[0], box[1], *knotsU)) {
        for (const auto& v : cutAtKnots(box[2], box[3], *knotsV)) cells.push_back({u, v});
    }
    return cells;
}

double largestMagnitude(const geometry::PatchInterval& x) { return std::max(std::fabs(x.lo), std::fabs(x.hi)); }

// Grows the solid's box by the cell's point enclosure and returns the cell's
// certified speed bound.
double enclosePatchCell(const geometry::AnalyticSurface& surface, const geometry::PatchRectangle& cell,
                        geometry::BoundingBox3& bounds) {
    const geometry::SurfaceEnclosure enclosure = geometry::surfacePatchEnclosure(surface, cell);
    for (const auto& coordinate : enclosure.point) {
        if (!std::isfinite(coordinate.lo) || !std::isfinite(coordinate.hi))
            throw std::invalid_argument("Geometry coordinates must be finite");
    }
    bounds.include(geometry::Point3(enclosure.point[0].lo, enclosure.point[1].lo, enclosure.point[2].lo));
    bounds.include(geometry::Point3(enclosure.point[0].hi, enclosure.point[1].hi, enclosure.point[2].hi));
    double speed = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        speed = nextAbove(speed + largestMagnitude(enclosure.derivativeU[axis]));
        speed = nextAbove(speed + largestMagnitude(enclosure.derivativeV[axis]));
    }
    return speed;
}

PreparedFace prepareFace(const Brep& brep, const FaceId& faceId, double linear, const SolidClassificationLimits& limits,
                         const SolidCancel& cancel, geometry::BoundingBox3& bounds) {
    checkSolidCancel(cancel);
    const Face* face = brep.findFace(faceId);
    const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
    if (surface == nullptr) throwInvalid("Missing native supporting surface");

    const double trimTolerance = linear * 0.0078125;
    NativeFaceTrims trims =
        resolveNativeFaceTrims(brep, faceId, occurrenceLimit, cancel, limits.trimWorkBudget, trimTolerance, 0.0, 0.0);
    requireReadyTrims(trims);
    const std::array<double, 4> trimRange = trimBox(trims);

    PreparedFace prepared;
    prepared.surface = surface;
    prepared.parameterBox = parameterBoxOf(*surface, trimRange);
    double metric = 0.0;
    for (const geometry::PatchRectangle& cell : cellsOf(*surface, prepared.parameterBox)) {
        checkSolidCancel(cancel);
        metric = std::max(metric, enclosePatchCell(*surface, cell, bounds));
    }
    if (!(metric > 0.0) || !std::isfinite(metric)) throwInvalid("Surface metric cannot bound UV uncertainty");
    prepared.metricBound = metric;
    prepared.uvTolerance = linear / (metric * 16.0);

    prepared.trims = retryNativeFaceTrims(std::move(trims), brep, faceId, prepared.uvTolerance, linear, occurrenceLimit,
                                          cancel, limits.trimWorkBudget, trimTolerance);
    requireReadyTrims(prepared.trims);

    // A point certainly beyond the trim box must classify, or the trims cannot
    // answer anything.
    const geometry::ParameterPoint2 probe(trimRange[1] + (trimRange[1] - trimRange[0]) + 1.0,
                                          trimRange[3] + (trimRange[3] - trimRange[2]) + 1.0);
    const geometry::TrimPointClassification answer =
        geometry::classifyTrimPoint(prepared.trims.loops, probe, prepared.uvTolerance,
                                    geometry::TrimLimits{limits.trimWorkBudget, 4096, 20000, 80}, cancel);
    if (answer.location == geometry::TrimLocation::unresolved) throw ClassificationFailure(answer.code, answer.message);
    return prepared;
}

}  // namespace

void prepareNativeSolid(PreparedNativeSolid::Prepared& state, const BodyId& bodyId, const BrepValidationPolicy& policy,
                        const SolidClassificationLimits& limits, const SolidCancel& cancel, bool requireSolid,
                        bool skipValidation) {
    state.limits = limits;
    checkSolidCancel(cancel);
    policy.tolerance.validate();
    if (limits.maxFaces == 0 || limits.rayWorkBudget == 0 || limits.maxRayCharts == 0 || limits.trimWorkBudget == 0)
        throwInvalid("Invalid native solid classification limits");

    const Brep& brep = *state.brep;
    const Body* body = brep.findBody(bodyId);
    if (body == nullptr || (requireSolid && !body->solid)) throwInvalid("Point classification requires a native solid");
    if (!skipValidation) {
        const BrepValidationReport report = validateBrep(brep, policy);
        checkSolidCancel(cancel);
        if (!report.valid) throwInvalid("Native B-rep failed validation before occupancy classification");
    }

    const std::set<FaceId> faces = collectSolidFaces(brep, *body, limits);
    const double linear = policy.tolerance.linear;
    state.linearTolerance = linear;
    state.faces.reserve(faces.size());
    for (const FaceId& face : faces)
        state.faces.push_back(prepareFace(brep, face, linear, limits, cancel, state.bounds));
}

}  // namespace morvi::topology
