#include "topology/boolean/separated_shell/separated_face_preparation.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geometry/enclosures/patch_enclosure_types.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/brep/brep.h"
#include "topology/classification/patch_projection.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/face_trim_retry.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::separated_shell_detail {

namespace {

// The projection error every trim resolution of this Boolean allows.
constexpr double separatedTrimProjection = 7.8125e-8;

TrimBox trimBoxOf(const NativeFaceTrims& trims, SeparatedShellWork& work) {
    std::optional<TrimBox> box;
    for (const geometry::NativeTrimLoop& loop : trims.loops) {
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
            work.charge(1);
            const geometry::SurfaceParameterDomain b =
                geometry::parameterBounds(occurrence.curve, {occurrence.lower, occurrence.upper});
            if (!box) {
                box = TrimBox{b.u.lower, b.u.upper, b.v.lower, b.v.upper};
                continue;
            }
            box->umin = std::min(box->umin, b.u.lower);
            box->umax = std::max(box->umax, b.u.upper);
            box->vmin = std::min(box->vmin, b.v.lower);
            box->vmax = std::max(box->vmax, b.v.upper);
        }
    }
    if (!box) throw Failure("union_operand", "Missing native face trims");
    return *box;
}

double largestMagnitude(const geometry::PatchInterval& interval) {
    return std::max(std::abs(interval.lo), std::abs(interval.hi));
}

// A bound of the sum of the six partial derivative magnitudes over the
// rectangles, every partial sum stepped outward.
double surfaceMetricOf(const geometry::AnalyticSurface& surface,
                       const std::vector<geometry::SurfaceParameterDomain>& rectangles, SeparatedShellWork& work) {
    double metric = 0.0;
    for (const geometry::SurfaceParameterDomain& rectangle : rectangles) {
        work.charge(1);
        const geometry::SurfaceEnclosure enclosure = geometry::surfacePatchEnclosure(
            surface, {{rectangle.u.lower, rectangle.u.upper}, {rectangle.v.lower, rectangle.v.upper}});
        double m = 0.0;
        for (int c = 0; c < 3; ++c) {
            m = nextAbove(m + largestMagnitude(enclosure.derivativeU[c]));
            m = nextAbove(m + largestMagnitude(enclosure.derivativeV[c]));
        }
        metric = std::max(metric, m);
    }
    if (!(metric > 0.0) || !std::isfinite(metric)) throw Failure("union_operand", "Unresolved native surface metric");
    return metric;
}

// A point of the trim box proved inside the trims: the centres of grids of
// 1, 3, 7 and 15 cells a side, in turn.
geometry::ParameterPoint2 findFaceWitness(const NativeFaceTrims& trims, const TrimBox& box, double tolerance,
                                          const SolidUnionLimits& limits, SeparatedShellWork& work) {
    for (const int n : {1, 3, 7, 15}) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                work.charge(1);
                const geometry::ParameterPoint2 point(std::lerp(box.umin, box.umax, (j + 0.5) / n),
                                                      std::lerp(box.vmin, box.vmax, (k + 0.5) / n));
                const geometry::TrimLimits trimLimits{std::min<std::uint64_t>(work.remaining(), 200000), 4096,
                                                      limits.maxCells, 80};
                const geometry::TrimPointClassification where =
                    geometry::classifyTrimPoint(trims.loops, point, tolerance, trimLimits, work.pollCallback());
                if (work.poll()) throw Failure("union_cancelled", "Native Boolean cancelled");
                if (where.location == geometry::TrimLocation::inside) return point;
                if (where.code == "trim_budget") throw Failure("union_budget", where.message);
            }
        }
    }
    throw Failure("union_arrangement_required",
                  "No resolved native face interior found within the witness search budget");
}

}  // namespace

geometry::SurfaceParameterDomain faceParameterRectangle(const geometry::AnalyticSurface& surface, const TrimBox& box) {
    if (const std::optional<geometry::SurfaceParameterDomain> domain = geometry::surfaceDomainOf(surface))
        return *domain;
    return {{box.umin, box.umax}, {box.vmin, box.vmax}};
}

std::vector<geometry::ParameterDomain> splitDomainAtKnots(const geometry::ParameterDomain& domain,
                                                          const std::vector<double>& knots) {
    std::vector<geometry::ParameterDomain> pieces;
    double start = domain.lower;
    for (const double k : knots) {
        if (start < k && k < domain.upper) {
            pieces.push_back({start, k});
            start = k;
        }
    }
    pieces.push_back({start, domain.upper});
    return pieces;
}

void appendFaceRectangles(const geometry::SurfaceParameterDomain& rectangle, const geometry::AnalyticSurface& surface,
                          const SolidUnionLimits& limits, std::vector<geometry::SurfaceParameterDomain>& out) {
    const geometry::BSplineSurface* spline = std::get_if<geometry::BSplineSurface>(&surface.value());
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        spline = &rational->base();
    if (spline != nullptr) {
        const auto uPieces = splitDomainAtKnots(rectangle.u, spline->knotValuesU());
        const auto vPieces = splitDomainAtKnots(rectangle.v, spline->knotValuesV());
        if (limits.maxCells / vPieces.size() < uPieces.size())
            throw Failure("union_budget", "Native face knot budget exceeded");
        for (const geometry::ParameterDomain& u : uPieces) {
            for (const geometry::ParameterDomain& v : vPieces) out.push_back({u, v});
        }
        return;
    }
    if (const auto* revolution = std::get_if<geometry::RevolutionSurface>(&surface.value())) {
        const std::vector<double>* knots = profileKnots(revolution->profile());
        for (const geometry::ParameterDomain& v :
             splitDomainAtKnots(rectangle.v, knots ? *knots : std::vector<double>{}))
            out.push_back({rectangle.u, v});
        return;
    }
    out.push_back(rectangle);
}

SeparatedFace prepareSeparatedFace(const std::shared_ptr<const Brep>& brep, const FaceId& face,
                                   const IdentityWords& operand, std::uint64_t prepared,
                                   const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                   SeparatedShellWork& work) {
    work.charge(1);
    if (prepared >= limits.maxFaces) throw Failure("union_budget", "Native Boolean face budget exceeded");
    NativeFaceTrims trims = resolveNativeFaceTrims(*brep, face, limits.maxCells, work.pollCallback(), work.remaining(),
                                                   separatedTrimProjection, 0.0, 0.0);
    if (!trims.ready()) throw Failure(trims.code, trims.message);
    const TrimBox box = trimBoxOf(trims, work);

    const Face* record = brep->findFace(face);
    const geometry::AnalyticSurface* surface = record != nullptr ? brep->findSurface(record->surface) : nullptr;
    if (surface == nullptr) throw Failure("union_operand", "Missing native face trims");
    const geometry::SurfaceParameterDomain rectangle = faceParameterRectangle(*surface, box);
    std::vector<geometry::SurfaceParameterDomain> rectangles;
    appendFaceRectangles(rectangle, *surface, limits, rectangles);
    const double metric = surfaceMetricOf(*surface, rectangles, work);
    const double linear = policy.tolerance.linear;
    const double tolerance = linear / (metric * 16.0);

    trims = retryNativeFaceTrims(std::move(trims), *brep, face, tolerance, linear, limits.maxCells, work.pollCallback(),
                                 work.remaining(), separatedTrimProjection);
    if (!trims.ready()) throw Failure(trims.code, trims.message);
    const geometry::ParameterPoint2 witness = findFaceWitness(trims, box, tolerance, limits, work);
    return SeparatedFace{rectangle, prepared + 1, operand, brep, face, witness, tolerance};
}

}  // namespace morvi::topology::separated_shell_detail
