#include "topology/boolean/freeform/analytic_recognition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/spline_analytic_forms.h"
#include "topology/brep/brep.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::Point3;

// A face to become a cylinder or cone, or a sphere or torus.
using RoundFrame = std::variant<AxialFrame, RevolvedArcFrame>;

// The recognition pass over one body: the candidates found and the working
// tables the replacements are made in.
class AnalyticRecognition {
public:
    AnalyticRecognition(Engine& engine, const Brep& body) : engine_(engine), body_(body), work_(body.storage) {}

    // The new tables, or none when the body is to stay as it is.
    std::optional<BrepStorage> run();

private:
    void indexTopology();
    void findSurfaceCandidates();
    void findCircleCandidates();
    void settleCandidates();
    bool edgeFacesConvertible(const EdgeId& edge) const;
    bool faceEdgesConvertible(std::size_t face) const;
    [[nodiscard]] bool replaceCircles();
    [[nodiscard]] bool rebuildPlanePCurves();
    [[nodiscard]] bool replaceRoundSurface(std::size_t face, const RoundFrame& frame);
    const geometry::AnalyticCurve* currentEdgeCurve(const EdgeId& edge) const;
    const geometry::AnalyticSurface* surfaceInBody(const SurfaceId& id) const { return body_.findSurface(id); }

    Engine& engine_;
    const Brep& body_;
    BrepStorage work_;
    std::map<SurfaceId, std::size_t> facesPerSurface_;
    std::map<CurveId, std::size_t> edgesPerCurve_;
    std::vector<std::vector<EdgeId>> faceEdges_;
    std::map<EdgeId, std::vector<std::size_t>> edgeFaces_;
    std::map<std::size_t, geometry::PlanarSurface> planes_;
    std::map<std::size_t, RoundFrame> rounds_;
    std::map<EdgeId, ArcCircle> circles_;
    std::set<EdgeId> convertible_;
};

std::optional<BrepStorage> AnalyticRecognition::run() {
    indexTopology();
    findSurfaceCandidates();
    if (planes_.empty() && rounds_.empty()) return std::nullopt;
    findCircleCandidates();
    settleCandidates();
    if (planes_.empty() && rounds_.empty()) return std::nullopt;
    if (!replaceCircles() || !rebuildPlanePCurves()) return std::nullopt;
    for (const auto& [face, plane] : planes_) {
        for (geometry::AnalyticSurface& surface : work_.surfaces)
            if (surface.id() == plane.id()) surface = plane;
    }
    for (const auto& [face, frame] : rounds_) {
        engine_.throwIfStopped();
        if (!replaceRoundSurface(face, frame)) return std::nullopt;
    }
    return std::move(work_);
}

void AnalyticRecognition::indexTopology() {
    for (const Face& face : body_.storage.faces) ++facesPerSurface_[face.surface];
    for (const Edge& edge : body_.storage.edges) ++edgesPerCurve_[edge.curve];
    faceEdges_.resize(body_.storage.faces.size());
    for (std::size_t f = 0; f < body_.storage.faces.size(); ++f) {
        engine_.throwIfStopped();
        std::set<EdgeId> seen;
        for (const EdgeUse* use : faceEdgeUses(body_, body_.storage.faces[f])) {
            if (!seen.insert(use->edge).second) continue;
            faceEdges_[f].push_back(use->edge);
            edgeFaces_[use->edge].push_back(f);
        }
    }
}

void AnalyticRecognition::findSurfaceCandidates() {
    for (std::size_t f = 0; f < body_.storage.faces.size(); ++f) {
        engine_.throwIfStopped();
        const SurfaceId id = body_.storage.faces[f].surface;
        if (facesPerSurface_[id] != 1) continue;
        const geometry::AnalyticSurface* surface = surfaceInBody(id);
        if (surface == nullptr) continue;
        if (std::optional<geometry::PlanarSurface> plane = planeOfSplineSurface(*surface, engine_.tolerance)) {
            planes_.emplace(f, *plane);
        } else if (std::optional<RuledArcs> arcs = ruledArcSurface(*surface)) {
            if (std::optional<AxialFrame> frame = axialFrameOf(*arcs)) rounds_.emplace(f, *frame);
        } else if (std::optional<RevolvedArcFrame> revolved = revolvedArcSurface(*surface)) {
            rounds_.emplace(f, *revolved);
        }
    }
}

void AnalyticRecognition::findCircleCandidates() {
    for (const Edge& edge : body_.storage.edges) {
        if (edgesPerCurve_[edge.curve] != 1) continue;
        const geometry::AnalyticCurve* curve = body_.findCurve(edge.curve);
        if (curve == nullptr) continue;
        if (std::optional<ArcCircle> circle = circleOfEdgeCurve(*curve)) circles_.emplace(edge.id, *circle);
    }
}

bool AnalyticRecognition::edgeFacesConvertible(const EdgeId& edge) const {
    auto faces = edgeFaces_.find(edge);
    if (faces == edgeFaces_.end()) return false;
    for (std::size_t f : faces->second) {
        if (planes_.contains(f) || rounds_.contains(f)) continue;
        const geometry::AnalyticSurface* surface = surfaceInBody(body_.storage.faces[f].surface);
        if (surface == nullptr || surface->kind() != geometry::SurfaceKind::planar) return false;
    }
    return true;
}

bool AnalyticRecognition::faceEdgesConvertible(std::size_t face) const {
    for (const EdgeId& edge : faceEdges_[face]) {
        if (convertible_.contains(edge)) continue;
        const Edge* record = body_.findEdge(edge);
        const geometry::AnalyticCurve* curve = record != nullptr ? body_.findCurve(record->curve) : nullptr;
        if (curve == nullptr) return false;
        const geometry::CurveKind kind = curve->kind();
        if (kind == geometry::CurveKind::straightLine || kind == geometry::CurveKind::circular) continue;
        const auto* spline = std::get_if<geometry::BSplineCurve>(&curve->value());
        if (spline != nullptr && spline->degree() == 1 && spline->controlPoints().size() == 2) continue;
        return false;
    }
    return true;
}

// Settles which circle candidates convert and drops the round faces that
// would keep an edge without an analytic curve; each pass drops at least one
// face or ends.
void AnalyticRecognition::settleCandidates() {
    for (;;) {
        engine_.throwIfStopped();
        convertible_.clear();
        for (const auto& [edge, circle] : circles_)
            if (edgeFacesConvertible(edge)) convertible_.insert(edge);
        if (rounds_.empty()) return;
        bool removed = false;
        for (auto it = rounds_.begin(); it != rounds_.end();) {
            if (faceEdgesConvertible(it->first)) {
                ++it;
            } else {
                it = rounds_.erase(it);
                removed = true;
            }
        }
        if (!removed) return;
    }
}

bool AnalyticRecognition::replaceCircles() {
    for (const EdgeId& edgeId : convertible_) {
        const ArcCircle& circle = circles_.at(edgeId);
        const Edge* edge = body_.findEdge(edgeId);
        for (geometry::AnalyticCurve& curve : work_.curves) {
            if (curve.id() != edge->curve) continue;
            const geometry::AxisPlacement3 placement(circle.centre, circle.normal, circle.xDirection);
            curve = geometry::CircularCurve(edge->curve, placement, circle.radius, {0.0, circle.angle});
        }
    }
    return true;
}

const geometry::AnalyticCurve* AnalyticRecognition::currentEdgeCurve(const EdgeId& edgeId) const {
    const Edge* edge = body_.findEdge(edgeId);
    if (edge == nullptr) return nullptr;
    for (const geometry::AnalyticCurve& curve : work_.curves)
        if (curve.id() == edge->curve) return &curve;
    return nullptr;
}

bool AnalyticRecognition::rebuildPlanePCurves() {
    // The lowest-indexed face on each surface decides the plane of its
    // p-curves.
    std::map<SurfaceId, std::size_t> firstFace;
    for (std::size_t f = 0; f < body_.storage.faces.size(); ++f) firstFace.emplace(body_.storage.faces[f].surface, f);
    for (PCurve& pcurve : work_.pCurves) {
        engine_.throwIfStopped();
        auto face = firstFace.find(pcurve.surface);
        if (face == firstFace.end() || rounds_.contains(face->second)) continue;
        const geometry::PlanarSurface* plane = nullptr;
        if (auto recognised = planes_.find(face->second); recognised != planes_.end()) {
            plane = &recognised->second;
        } else {
            if (!convertible_.contains(pcurve.edge)) continue;
            const geometry::AnalyticSurface* surface = surfaceInBody(pcurve.surface);
            plane = surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
            if (plane == nullptr) return false;
        }
        const geometry::AnalyticCurve* curve = currentEdgeCurve(pcurve.edge);
        if (curve == nullptr) return false;
        std::optional<geometry::ParametricCurve> rebuilt = planePCurve(*curve, *plane, engine_.tolerance);
        if (!rebuilt || !(rebuilt->domain() == curve->domain())) return false;
        pcurve.curve = std::move(*rebuilt);
    }
    return true;
}

bool AnalyticRecognition::replaceRoundSurface(std::size_t face, const RoundFrame& frame) {
    const SurfaceId surfaceId = body_.storage.faces[face].surface;
    const double tolerance = engine_.tolerance;
    struct Rebuilt {
        PCurve* pcurve;
        geometry::ParametricCurve curve;
        const geometry::AnalyticCurve* edgeCurve;
    };
    std::vector<Rebuilt> rebuilt;
    double uLow = std::numeric_limits<double>::infinity();
    double uHigh = -uLow;
    double vLow = uLow;
    double vHigh = -uLow;
    for (PCurve& pcurve : work_.pCurves) {
        if (pcurve.surface != surfaceId) continue;
        const geometry::AnalyticCurve* curve = currentEdgeCurve(pcurve.edge);
        if (curve == nullptr) return false;
        std::optional<geometry::ParametricCurve> q = std::visit(
            [&](const auto& f) {
                using Kind = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<Kind, AxialFrame>) {
                    return axialPCurve(*curve, f, tolerance);
                } else {
                    return revolvedPCurve(*curve, f, tolerance);
                }
            },
            frame);
        if (!q || !(q->domain() == curve->domain())) return false;
        for (double t : {curve->domain().lower, curve->domain().upper}) {
            const geometry::ParameterPoint2 p = q->evaluate(t).point;
            uLow = std::min(uLow, p.u);
            uHigh = std::max(uHigh, p.u);
            vLow = std::min(vLow, p.v);
            vHigh = std::max(vHigh, p.v);
        }
        rebuilt.push_back({&pcurve, std::move(*q), curve});
    }
    if (work_.pCurves.empty() || rebuilt.empty() || uHigh - uLow >= geometry::twoPi) return false;

    const geometry::SurfaceParameterDomain domain{{uLow - 1e-9, uHigh + 1e-9}, {vLow - 1e-9, vHigh + 1e-9}};
    std::optional<geometry::AnalyticSurface> replacement;
    try {
        if (const auto* axial = std::get_if<AxialFrame>(&frame)) {
            const geometry::AxisPlacement3 placement(axial->origin, axial->axis, axial->xDirection);
            if (axial->conical) {
                replacement = geometry::ConicalSurface(surfaceId, placement, axial->radius, axial->semiAngle, domain);
            } else {
                replacement = geometry::CylindricalSurface(surfaceId, placement, axial->radius, domain);
            }
        } else {
            const auto& revolved = std::get<RevolvedArcFrame>(frame);
            const geometry::AxisPlacement3 placement(revolved.centre, revolved.axis, revolved.xDirection);
            if (revolved.spherical) {
                constexpr double halfPi = std::numbers::pi / 2;
                const geometry::SurfaceParameterDomain clamped{
                    domain.u, {std::max(domain.v.lower, -halfPi), std::min(domain.v.upper, halfPi)}};
                replacement = geometry::SphericalSurface(surfaceId, placement, revolved.minorRadius, clamped);
            } else {
                replacement =
                    geometry::ToroidalSurface(surfaceId, placement, revolved.majorRadius, revolved.minorRadius, domain);
            }
        }
    } catch (const std::invalid_argument&) {
        // A domain the analytic surface cannot hold (past a pole, across an
        // apex): the face stays a spline, and so does the body.
        return false;
    }

    const double closeness = tolerance / 128.0;
    for (const Rebuilt& entry : rebuilt) {
        const geometry::ParameterDomain d = entry.edgeCurve->domain();
        for (double t : {d.lower, safeMidpoint(d.lower, d.upper), d.upper}) {
            const geometry::ParameterPoint2 uv = entry.curve.evaluate(t).point;
            const Point3 onSurface = geometry::surfacePointAt(*replacement, uv.u, uv.v);
            if ((onSurface - entry.edgeCurve->pointAt(t)).length() > closeness) return false;
        }
    }

    const geometry::AnalyticSurface& spline = *surfaceInBody(surfaceId);
    const geometry::SurfaceParameterDomain splineDomain = *geometry::surfaceDomainOf(spline);
    const geometry::SurfaceDerivatives d =
        geometry::surfaceDerivativesAt(spline, safeMidpoint(splineDomain.u.lower, splineDomain.u.upper),
                                       safeMidpoint(splineDomain.v.lower, splineDomain.v.upper));
    const geometry::Vector3 outward = std::visit([&](const auto& f) { return f.normalAt(d.point); }, frame);
    if (dot(cross(d.derivativeU, d.derivativeV), outward) < 0.0) {
        work_.faces[face].sameSense = !work_.faces[face].sameSense;
    }
    for (Rebuilt& entry : rebuilt) entry.pcurve->curve = std::move(entry.curve);
    for (geometry::AnalyticSurface& surface : work_.surfaces)
        if (surface.id() == surfaceId) surface = *replacement;
    return true;
}

}  // namespace

std::shared_ptr<const Brep> recogniseAnalyticGeometry(Engine& engine, std::shared_ptr<const Brep> body) {
    if (!body) return body;
    std::optional<BrepStorage> changed = AnalyticRecognition(engine, *body).run();
    if (!changed) return body;
    std::shared_ptr<const Brep> recognised = makeBrep(std::move(*changed));
    if (!validateBrep(*recognised, engine.policy).valid) return body;
    return recognised;
}

}  // namespace morvi::topology::freeform_detail
