#include "topology/face_move/freeform_surf.h"

#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/face_move/edge_curve.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/surf.h"

namespace morvi::topology::face_move {

namespace {

[[noreturn]] void refuseFreeform() {
    raiseFailure("face_move_face_unsupported", "Spline and revolved faces cannot be moved yet");
}

struct DomainOfSurface {
    geometry::SurfaceParameterDomain operator()(const geometry::PlanarSurface&) const {
        return {{-1e9, 1e9}, {-1e9, 1e9}};
    }
    template <class Kind>
    geometry::SurfaceParameterDomain operator()(const Kind& surface) const {
        return surface.domain();
    }
};

}  // namespace

Surf freeformSurf(const geometry::AnalyticSurface&, const geometry::Transform3&) { refuseFreeform(); }

geometry::Point3 freeformPointAt(const Surf&, double, double) { refuseFreeform(); }

geometry::SurfaceParameterDomain surfaceDomain(const geometry::AnalyticSurface& surface) {
    return std::visit(DomainOfSurface{}, surface.value());
}

bool isRevolved(const Surf& surf) {
    return surf.kind == generalSurf && surf.evaluationSurface &&
           std::holds_alternative<geometry::RevolutionSurface>(surf.evaluationSurface->value());
}

std::optional<geometry::Vector3> extrusionDirection(const geometry::AnalyticSurface& surface) {
    if (geometry::isSplineSurface(surface)) refuseFreeform();
    return std::nullopt;
}

geometry::AnalyticCurve continuedCurve(const geometry::AnalyticCurve&, const geometry::ParameterDomain&) {
    refuseFreeform();
}

geometry::AnalyticCurve placedCurve(const geometry::AnalyticCurve&, const geometry::Transform3&) { refuseFreeform(); }

std::optional<EdgeCurve> meridianSeam(const Surf&, const geometry::Point3&, const geometry::Point3&) {
    refuseFreeform();
}

Nearest& Surf::nearestPoint(const geometry::Point3&) const { refuseFreeform(); }

void Surf::extend(double) {
    if (kind == generalSurf) refuseFreeform();
}

void Surf::applyMove(double) {
    if (kind == generalSurf && moved) refuseFreeform();
}

void Surf::turn(double) {
    if (kind == generalSurf) refuseFreeform();
}

}  // namespace morvi::topology::face_move
