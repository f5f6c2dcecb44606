#include "display/tessellation/edge_sample_refinement.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "display/tessellation/surface_normals.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "geometry/primitives/vector_angle.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::display {
namespace {

constexpr double kEndNudge = 1e-9;
constexpr int kRefinementDepthLimit = 24;

struct SurfacePartials {
    geometry::Vector3 alongU;
    geometry::Vector3 alongV;
};

SurfacePartials partialsAt(const geometry::BSplineSurface& surface, double u, double v) {
    const geometry::SurfaceDerivatives d = surfaceDerivativesAt(surface, u, v);
    return {d.derivativeU, d.derivativeV};
}
SurfacePartials partialsAt(const geometry::RationalBSplineSurface& surface, double u, double v) {
    const geometry::SurfaceDerivatives d = surfaceDerivativesAt(surface, u, v);
    return {d.derivativeU, d.derivativeV};
}
SurfacePartials partialsAt(const geometry::CylindricalSurface& surface, double u, double v) {
    const geometry::SurfaceEvaluation e = surfaceEvaluationAt(surface, u, v);
    return {e.derivativeU, e.derivativeV};
}

// How far a step of s times `step` from both a and b can go and stay in the
// domain, s at most 1.
double roomInDomain(const geometry::SurfaceParameterDomain& domain, const geometry::ParameterPoint2& a,
                    const geometry::ParameterPoint2& b, double stepU, double stepV) {
    double room = 1.0;
    const auto limit = [&room](double from, double step, const geometry::ParameterDomain& range) {
        if (step > 0.0) room = std::min(room, (range.upper - from) / step);
        if (step < 0.0) room = std::min(room, (range.lower - from) / step);
    };
    for (const geometry::ParameterPoint2& p : {a, b}) {
        limit(p.u, stepU, domain.u);
        limit(p.v, stepV, domain.v);
    }
    return std::max(room, 0.0);
}

template <class Surface>
struct SpanRefinement {
    const Surface& surface;
    const geometry::ParametricCurve& pcurve;
    const geometry::AnalyticCurve& edgeCurve;
    const TessellationTolerances& tolerances;
    std::uint64_t budget;
    std::vector<EdgeSample>& refined;

    geometry::ParameterPoint2 pcurvePoint(double t) const {
        const geometry::ParameterDomain domain = pcurve.domain();
        return pcurve.evaluate(std::clamp(t, domain.lower, domain.upper)).point;
    }

    // A face mesher chooses how far into the face the triangle on a boundary
    // span reaches, so it can follow the surface's bending across the edge;
    // it cannot follow the surface twisting along the span (the normal
    // rolling about the edge, as where a flat side meets a wavy sheet): the
    // flat triangle on a long span then leaves the surface however it is
    // built. The twist is the mixed difference of the surface over the span
    // and over a copy of it moved inside, perpendicular in 3-D, by about
    // the span's length: free of the bending along and across the edge,
    // which the other tests and the mesher answer for. Either side will do
    // (the difference only changes sign), so the side with room in the
    // domain is taken; a narrow domain limits the step as it limits the
    // face's triangles.
    double twist(const EdgeSample& s0, const EdgeSample& s1, const geometry::ParameterPoint2& uva,
                 const geometry::ParameterPoint2& uvb, const geometry::ParameterPoint2& uvm) const {
        const geometry::Vector3 span = s1.point - s0.point;
        const SurfacePartials partials = partialsAt(surface, uvm.u, uvm.v);
        double stepU = -geometry::dot(partials.alongV, span);
        double stepV = geometry::dot(partials.alongU, span);
        const double stepLength = (partials.alongU * stepU + partials.alongV * stepV).length();
        if (!(stepLength > 0.0) || !std::isfinite(stepLength)) return 0.0;
        const double scale = span.length() / stepLength;
        stepU *= scale;
        stepV *= scale;
        const geometry::SurfaceParameterDomain& domain = surface.domain();
        const double forward = roomInDomain(domain, uva, uvb, stepU, stepV);
        const double backward = roomInDomain(domain, uva, uvb, -stepU, -stepV);
        const double room = std::max(forward, backward);
        if (!(room > 0.0)) return 0.0;
        const double sign = forward >= backward ? room : -room;
        const geometry::Point3 pa = surfacePointAt(surface, uva.u, uva.v);
        const geometry::Point3 pb = surfacePointAt(surface, uvb.u, uvb.v);
        const geometry::Point3 qa = surfacePointAt(surface, uva.u + sign * stepU, uva.v + sign * stepV);
        const geometry::Point3 qb = surfacePointAt(surface, uvb.u + sign * stepU, uvb.v + sign * stepV);
        return geometry::checkedValue(((qb - qa) - (pb - pa)).length());
    }

    void append(const EdgeSample& sample) {
        if (refined.size() >= budget) throw std::length_error("Spline boundary sample limit exceeded");
        refined.push_back(sample);
    }

    void refineSpan(const EdgeSample& s0, const EdgeSample& s1, int depth) {
        const double t0 = s0.parameter;
        const double t1 = s1.parameter;
        const double ta = std::lerp(t0, t1, kEndNudge);
        const double tb = std::lerp(t1, t0, kEndNudge);
        const double tm = (t0 + t1) / 2.0;
        const geometry::ParameterPoint2 uva = pcurvePoint(ta);
        const geometry::ParameterPoint2 uvb = pcurvePoint(tb);
        const geometry::ParameterPoint2 uvm = pcurvePoint(tm);
        const geometry::SurfaceParameterDomain& domain = surface.domain();
        const geometry::Direction3 na = inwardSurfaceNormal(surface, uva.u, uva.v, domain);
        const geometry::Direction3 nb = inwardSurfaceNormal(surface, uvb.u, uvb.v, domain);
        const geometry::Direction3 nm = inwardSurfaceNormal(surface, uvm.u, uvm.v, domain);
        const geometry::Point3 chordMidpoint = s0.point + (s1.point - s0.point) / 2.0;
        const geometry::Point3 surfaceMidpoint = surfacePointAt(surface, (uva.u + uvb.u) / 2.0, (uva.v + uvb.v) / 2.0);
        const double deviation = geometry::checkedValue((surfaceMidpoint - chordMidpoint).length());
        const double turn = std::max({geometry::angleBetween(na, nb), geometry::angleBetween(na, nm),
                                      geometry::angleBetween(nm, nb)});
        const double halfChord = tolerances.chord / 2.0;
        if (turn <= tolerances.normalAngle && deviation <= halfChord &&
            twist(s0, s1, uva, uvb, uvm) <= tolerances.chord) {
            append(s1);
            return;
        }
        if (depth < kRefinementDepthLimit) {
            const EdgeSample middle{tm, edgeCurve.evaluate(tm).point};
            refineSpan(s0, middle, depth + 1);
            refineSpan(middle, s1, depth + 1);
            return;
        }
        // So deep the normals no longer count, only the distances.
        const double chordLength = geometry::checkedValue((s1.point - s0.point).length());
        if (deviation > halfChord || chordLength > halfChord) {
            throw std::runtime_error("Spline boundary refinement did not converge");
        }
        append(s1);
    }
};

template <class Surface>
void refineAgainst(const Surface& surface, const geometry::ParametricCurve& pcurve,
                   const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                   const TessellationTolerances& tolerances, std::uint64_t budget) {
    if (samples.empty()) return;
    std::vector<EdgeSample> refined{samples.front()};
    SpanRefinement<Surface> refinement{surface, pcurve, edgeCurve, tolerances, budget, refined};
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) refinement.refineSpan(samples[i], samples[i + 1], 0);
    samples = std::move(refined);
}

template <class Surface>
void refineForContext(const EdgeRefinementContext& context, const Surface* surface) {
    if (surface == nullptr) return;
    const geometry::AnalyticCurve* curve = context.brep.findCurve(context.edge.curve);
    if (curve == nullptr) throw std::invalid_argument("Display edge has a missing curve");
    const std::uint64_t limit = context.limits.maxEdgeSamples;
    const std::uint64_t budget = limit - std::min(limit, context.samplesUsed);
    refineEdgeSamples(*surface, context.pcurve.curve, *curve, context.samples, context.tolerances, budget);
}

}  // namespace

void EdgeRefinementContext::operator()(const geometry::BSplineSurface* surface) const {
    refineForContext(*this, surface);
}
void EdgeRefinementContext::operator()(const geometry::RationalBSplineSurface* surface) const {
    refineForContext(*this, surface);
}
void EdgeRefinementContext::operator()(const geometry::CylindricalSurface* surface) const {
    refineForContext(*this, surface);
}

void refineEdgeSamples(const geometry::BSplineSurface& surface, const geometry::ParametricCurve& pcurve,
                       const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                       const TessellationTolerances& tolerances, std::uint64_t budget) {
    refineAgainst(surface, pcurve, edgeCurve, samples, tolerances, budget);
}
void refineEdgeSamples(const geometry::CylindricalSurface& surface, const geometry::ParametricCurve& pcurve,
                       const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                       const TessellationTolerances& tolerances, std::uint64_t budget) {
    refineAgainst(surface, pcurve, edgeCurve, samples, tolerances, budget);
}
void refineEdgeSamples(const geometry::RationalBSplineSurface& surface, const geometry::ParametricCurve& pcurve,
                       const geometry::AnalyticCurve& edgeCurve, std::vector<EdgeSample>& samples,
                       const TessellationTolerances& tolerances, std::uint64_t budget) {
    refineAgainst(surface, pcurve, edgeCurve, samples, tolerances, budget);
}

}  // namespace morvi::display
