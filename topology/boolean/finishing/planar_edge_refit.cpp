#include "topology/boolean/finishing/planar_edge_refit.h"

#include <cmath>
#include <exception>
#include <numbers>
#include <optional>
#include <utility>
#include <variant>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/parameter_curve.h"
#include "topology/boolean/finishing/plane_sections.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr const char* refitFailureCode = "union_edge_refit";

struct EdgeRefitCancelled {};

bool isSplineCurveKind(geometry::CurveKind kind) {
    return kind == geometry::CurveKind::bspline || kind == geometry::CurveKind::rationalBSpline ||
           kind == geometry::CurveKind::trimmed;
}

const geometry::PlanarSurface* planarSurfaceOf(const geometry::AnalyticSurface* surface) {
    return surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
}

double angleInPlacement(const geometry::AxisPlacement3& placement, const Point3& p) {
    const Vector3 d = p - placement.origin();
    double angle = std::atan2(geometry::dot(d, placement.yDirection().vector()),
                              geometry::dot(d, placement.xDirection().vector()));
    if (angle < 0) angle += 2 * std::numbers::pi;
    return angle;
}

class EdgeRefitPass {
public:
    EdgeRefitPass(const Brep& brep, const BrepValidationPolicy& policy, const std::function<bool()>& cancel,
                  bool includePlanePairs)
        : brep_(brep),
          policy_(policy),
          cancel_(cancel),
          includePlanePairs_(includePlanePairs),
          t_(policy.tolerance.linear) {}

    void poll() const {
        if (cancel_ && cancel_()) throw EdgeRefitCancelled{};
    }

    std::vector<EdgeRefit> collect() const {
        std::vector<EdgeRefit> refits;
        for (std::size_t index = 0; index < brep_.storage.edges.size(); ++index) {
            poll();
            if (std::optional<EdgeRefit> refit = refitOf(index)) refits.push_back(std::move(*refit));
        }
        return refits;
    }

    std::shared_ptr<const Brep> rebuild(const std::vector<EdgeRefit>& refits) const {
        std::shared_ptr<const Brep> all = applyEdgeRefits(brep_.storage, refits);
        if (validateBrep(*all, policy_).valid) return all;
        std::vector<EdgeRefit> accepted;
        std::shared_ptr<const Brep> current;
        for (const EdgeRefit& refit : refits) {
            poll();
            accepted.push_back(refit);
            std::shared_ptr<const Brep> candidate = applyEdgeRefits(brep_.storage, accepted);
            if (validateBrep(*candidate, policy_).valid) {
                current = std::move(candidate);
            } else {
                accepted.pop_back();
            }
        }
        return current;
    }

private:
    std::optional<EdgeRefit> refitOf(std::size_t index) const {
        const Edge& edge = brep_.storage.edges[index];
        const geometry::AnalyticCurve* old = brep_.findCurve(edge.curve);
        if (old == nullptr || !isSplineCurveKind(old->kind())) return std::nullopt;
        const std::vector<FaceId> faces = facesUsingEdge(brep_, edge.id);
        if (faces.size() != 2) return std::nullopt;
        const geometry::AnalyticSurface* s1 = brep_.findSurface(brep_.findFace(faces[0])->surface);
        const geometry::AnalyticSurface* s2 = brep_.findSurface(brep_.findFace(faces[1])->surface);
        const geometry::PlanarSurface* plane =
            planarSurfaceOf(s1) != nullptr ? planarSurfaceOf(s1) : planarSurfaceOf(s2);
        if (plane == nullptr) return std::nullopt;
        const geometry::AnalyticSurface* other = planarSurfaceOf(s1) != nullptr ? s2 : s1;
        if (other == nullptr) return std::nullopt;
        const geometry::PlanarSurface* otherPlane = planarSurfaceOf(other);
        if (otherPlane != nullptr && !includePlanePairs_) return std::nullopt;
        const Vertex* startVertex = brep_.findVertex(edge.start);
        const Vertex* endVertex = brep_.findVertex(edge.end);
        if (startVertex == nullptr || endVertex == nullptr) return std::nullopt;
        const Point3& p0 = startVertex->position;
        const Point3& p1 = endVertex->position;
        const std::optional<PlaneSection> section = otherPlane != nullptr
                                                        ? planePlaneSection(*plane, *otherPlane, p0, p1, t_)
                                                        : planeAxialSection(*plane, *other, p0, p1, t_);
        if (!section) return std::nullopt;
        geometry::ParameterDomain domain = old->domain();
        const double a = edge.sameSense ? domain.lower : domain.upper;
        const double b = edge.sameSense ? domain.upper : domain.lower;
        const Vector3 chord = old->pointAt(a + 0.001 * (b - a)) - old->pointAt(a);
        std::optional<geometry::AnalyticCurve> made;
        try {
            made = newCurve(*section, edge, old->id(), p0, p1, chord);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!made || !accepted(*made, *old, *section, s1, s2, p0, p1)) return std::nullopt;
        EdgeRefit refit{index, *made, {}};
        for (std::size_t k = 0; k < brep_.storage.pCurves.size(); ++k) {
            const PCurve& record = brep_.storage.pCurves[k];
            if (record.edge != edge.id) continue;
            const geometry::AnalyticSurface* surface = brep_.findSurface(record.surface);
            if (surface == nullptr) return std::nullopt;
            if (const geometry::PlanarSurface* on = planarSurfaceOf(surface)) {
                refit.pcurves.push_back({k, planarPCurve(*on, *made)});
                continue;
            }
            const geometry::ParameterDomain d = record.curve.domain();
            const geometry::ParameterPoint2 seed = record.curve.evaluate((d.lower + d.upper) / 2).point;
            std::optional<geometry::ParametricCurve> curve = pcurveOnCurvedFace(*surface, *made, seed);
            if (!curve) return std::nullopt;
            refit.pcurves.push_back({k, std::move(*curve)});
        }
        return refit;
    }

    // The old p-curve's middle picks the turn of the new one's angles.
    std::optional<geometry::ParametricCurve> pcurveOnCurvedFace(const geometry::AnalyticSurface& surface,
                                                                const geometry::AnalyticCurve& curve,
                                                                const geometry::ParameterPoint2& seed) const {
        if (geometry::geometryRevisionAtLeast(geometry::kRevisionEdgeRefitOnCurvedFaces))
            return edge_blend_detail::parameterCurveOn(&surface, curve, seed, t_, false, false);
        if (surface.kind() != geometry::SurfaceKind::cylindrical) return std::nullopt;
        std::optional<geometry::ParameterLine> line = edge_blend_detail::measuredParameterLine(&surface, curve, seed);
        if (!line) return std::nullopt;
        return geometry::ParametricCurve(std::move(*line));
    }

    std::optional<geometry::AnalyticCurve> newCurve(const PlaneSection& section, const Edge& edge, const CurveId& id,
                                                    const Point3& p0, const Point3& p1, const Vector3& chord) const {
        if (section.kind == planeSectionLine) {
            Vector3 d = section.direction;
            if (geometry::dot(d, chord) < 0) d = -d;
            const Point3 f = section.point + d * geometry::dot(p0 - section.point, d);
            const double length = geometry::dot(p1 - f, d);
            if (length <= t_) return std::nullopt;
            return geometry::StraightLineCurve(id, f, geometry::Direction3(d), {0.0, length});
        }
        Vector3 n = section.direction;
        const Vector3 v = p0 - section.point;
        const Vector3 radial = v - n * geometry::dot(v, n);
        if (!(radial.length() > 1e-300)) return std::nullopt;
        const Vector3 x = radial / radial.length();
        if (geometry::dot(chord, geometry::cross(n, x)) < 0) n = -n;
        const geometry::AxisPlacement3 placement(section.point, geometry::Direction3(n), geometry::Direction3(x));
        double phi = angleInPlacement(placement, p1);
        if (edge.start == edge.end || phi <= 1e-12) phi = 6.283185307179586;
        return geometry::CircularCurve(id, placement, section.radius, {0.0, phi});
    }

    bool accepted(const geometry::AnalyticCurve& made, const geometry::AnalyticCurve& old, const PlaneSection& section,
                  const geometry::AnalyticSurface* s1, const geometry::AnalyticSurface* s2, const Point3& p0,
                  const Point3& p1) const {
        const geometry::ParameterDomain e = made.domain();
        const geometry::ParameterDomain c = old.domain();
        if ((made.pointAt(e.lower) - p0).length() > t_ || (made.pointAt(e.upper) - p1).length() > t_) return false;
        for (int i = 0; i <= 32; ++i) {
            const double s = static_cast<double>(i) / 32.0;
            const Point3 x = made.pointAt(e.lower + s * (e.upper - e.lower));
            if (analyticSurfaceDistance(s1, x) > t_ / 4 || analyticSurfaceDistance(s2, x) > t_ / 4) return false;
            const Point3 y = old.pointAt(c.lower + s * (c.upper - c.lower));
            if (section.kind == planeSectionLine) {
                if (lineDistance(section.point, section.direction, y) > t_ / 2) return false;
                continue;
            }
            const Vector3 w = y - section.point;
            const Vector3 n = section.direction;
            const double along = geometry::dot(w, n);
            if (std::abs((w - n * along).length() - section.radius) > t_ / 2 || std::abs(along) > t_ / 2) return false;
        }
        return true;
    }

    const Brep& brep_;
    const BrepValidationPolicy& policy_;
    const std::function<bool()>& cancel_;
    bool includePlanePairs_;
    double t_;
};

}  // namespace

std::shared_ptr<const Brep> applyEdgeRefits(const BrepStorage& storage, std::span<const EdgeRefit> refits) {
    BrepStorage copy = storage;
    for (const EdgeRefit& refit : refits) {
        Edge& edge = copy.edges.at(refit.index);
        for (geometry::AnalyticCurve& curve : copy.curves)
            if (curve.id() == edge.curve) curve = refit.curve;
        for (const PCurveRefit& pcurve : refit.pcurves) copy.pCurves.at(pcurve.index).curve = pcurve.curve;
        edge.sameSense = true;
    }
    return makeBrep(std::move(copy));
}

SolidUnionResult refitPlanarIntersectionEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                              std::function<bool()> cancel, bool includePlanePairs) {
    if (result.brep == nullptr) return result;
    try {
        const std::shared_ptr<const Brep> input = result.brep;
        const EdgeRefitPass pass(*input, policy, cancel, includePlanePairs);
        const std::vector<EdgeRefit> refits = pass.collect();
        if (refits.empty()) return result;
        if (std::shared_ptr<const Brep> refitted = pass.rebuild(refits)) result.brep = std::move(refitted);
        return result;
    } catch (const EdgeRefitCancelled&) {
        return cancelledSolidUnion();
    } catch (const std::exception& error) {
        // Outside the new curve's construction nothing is expected to throw;
        // if it does, the pass fails instead of the whole Boolean.
        return failedSolidUnion(refitFailureCode, error.what());
    }
}

}  // namespace morvi::topology
